# Shader compilation rules are added here.
