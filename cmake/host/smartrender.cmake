# Smart pre-render and smart render of one frame: layer checkouts, layer
# pixels and the output world, pre-render data deleted through its function.
target_sources(nqhost PRIVATE
  ${NQ_HOST_DIR}/Source/SmartRender.cpp)
