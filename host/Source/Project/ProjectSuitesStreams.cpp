/*
 * Implements the stream suites over two kinds of stream reference. One kind points at an effect
 * parameter and has stream set; the other names a layer transform stream, with stream null and
 * layer and layerStream set. Every entry branches on that difference, and the dynamic-stream calls
 * accept only the effect kind, through EffectStreamCall. References come from the GetNew calls and
 * are released through DisposeStream. Values handed out by GetNewStreamValue are noted in the
 * model and go back through DisposeStreamValue. For both kinds, ValueOf decides whether an
 * expression result replaces the base value.
 */
#include "ProjectSuitesCommon.h"

#include <NqHost/ScriptHost.h>

#include <AE_AppSuite.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// The stream and dynamic stream suites: effect and layer streams, their
// values, names, flags and expressions.

namespace nq::host {

namespace {

using namespace detail;

// --- Streams ----------------------------------------------------------------------------

A_Err GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect_refH, PF_ParamIndex param_index,
                                AEGP_StreamRefH* streamPH) {
    return ProjectCall("AEGP_GetNewEffectStreamByIndex", [&](ProjectModel& model) -> A_Err {
        // The handle resolves to an effect reference, and that resolves to an effect; a failure at
        // either step gives kInvalid.
        ProjectModel::EffectRef* ref = model.FindEffectRef(effect_refH);
        ProjectEffect* effect = ref != nullptr ? model.FindEffect(ref->effectRef) : nullptr;
        // The parameter index is zero based over the effect's params.
        if (effect == nullptr || streamPH == nullptr || param_index < 0 ||
            static_cast<std::size_t>(param_index) >= effect->params.size()) {
            return kInvalid;
        }
        ProjectModel::StreamRef stream;
        stream.stream = &effect->params[static_cast<std::size_t>(param_index)];
        *streamPH = model.NewStreamRef(stream);
        return A_Err_NONE;
    });
}

A_Err GetNewLayerStream(AEGP_PluginID, AEGP_LayerH layerH, AEGP_LayerStream which_stream, AEGP_StreamRefH* streamPH) {
    return LayerCall("AEGP_GetNewLayerStream", layerH, streamPH, [&](ProjectModel& model, ProjectLayer& layer) -> A_Err {
        // Only streams already present in the layer's map can be referenced, which is what lets
        // ValueOf use at() later.
        if (!layer.streams.contains(which_stream)) {
            return kInvalid;
        }
        ProjectModel::StreamRef stream;
        // stream stays unset, which marks this as a layer reference for every later call.
        stream.layer = &layer;
        stream.layerStream = which_stream;
        *streamPH = model.NewStreamRef(stream);
        return A_Err_NONE;
    });
}

A_Err DisposeStream(AEGP_StreamRefH streamH) {
    return ProjectCall("AEGP_DisposeStream", [&](ProjectModel& model) -> A_Err {
        // Unknown references are recorded as misuse.
        if (model.FindStreamRef(streamH) == nullptr) {
            model.NoteMisuse("AEGP_DisposeStream of an unknown stream");
            return kInvalid;
        }
        model.DisposeStreamRef(streamH);
        return A_Err_NONE;
    });
}

// Gives fixed names for the transform streams: AEGP_LayerStream_ROTATION reads as "Z Rotation",
// and any stream not listed reads as "Property".
const char* LayerStreamName(AEGP_LayerStream stream) {
    switch (stream) {
    case AEGP_LayerStream_ANCHORPOINT: return "Anchor Point";
    case AEGP_LayerStream_POSITION: return "Position";
    case AEGP_LayerStream_SCALE: return "Scale";
    case AEGP_LayerStream_ROTATION: return "Z Rotation";
    case AEGP_LayerStream_OPACITY: return "Opacity";
    case AEGP_LayerStream_ROTATE_X: return "X Rotation";
    case AEGP_LayerStream_ROTATE_Y: return "Y Rotation";
    case AEGP_LayerStream_ORIENTATION: return "Orientation";
    default: return "Property";
    }
}

A_Err GetStreamName(AEGP_PluginID, AEGP_StreamRefH streamH, A_Boolean, AEGP_MemHandle* utf_stream_namePH) {
    return ProjectCall("AEGP_GetStreamName", [&](ProjectModel& model) -> A_Err {
        ProjectModel::StreamRef* ref = model.FindStreamRef(streamH);
        if (ref == nullptr || utf_stream_namePH == nullptr) {
            return kInvalid;
        }
        // Effect streams report their stored name, so a SetStreamName shows up here; layer streams
        // use the fixed table, and the boolean argument is ignored.
        const std::string name = ref->stream != nullptr ? ref->stream->name : LayerStreamName(ref->layerStream);
        *utf_stream_namePH = model.NewTextHandle(ToUtf16(name));
        return A_Err_NONE;
    });
}

// For an effect stream, the expression value is used only when pre-expression is not asked for,
// the expression is enabled and a value exists; otherwise the base value is used. For a layer
// stream, any entry in expressionValues wins unless pre-expression is asked for.
AEGP_StreamVal2 ValueOf(const ProjectModel::StreamRef& ref, bool preExpression) {
    if (ref.stream != nullptr) {
        const ProjectStream& stream = *ref.stream;
        return !preExpression && stream.expressionEnabled && stream.expressionValue ? *stream.expressionValue
                                                                                    : stream.value;
    }
    const auto after = ref.layer->expressionValues.find(ref.layerStream);
    if (!preExpression && after != ref.layer->expressionValues.end()) {
        return after->second;
    }
    // at() assumes the key exists, which GetNewLayerStream and GetLayerStreamValue both check
    // before reaching here.
    return ref.layer->streams.at(ref.layerStream);
}

A_Err GetNewStreamValue(AEGP_PluginID, AEGP_StreamRefH streamH, AEGP_LTimeMode, const A_Time* timePT,
                        A_Boolean pre_expressionB, AEGP_StreamValue2* valueP) {
    return ProjectCall("AEGP_GetNewStreamValue", [&](ProjectModel& model) -> A_Err {
        ProjectModel::StreamRef* ref = model.FindStreamRef(streamH);
        // The time must be given but is not read, so a stream has the same value at every time.
        if (ref == nullptr || timePT == nullptr || valueP == nullptr) {
            return kInvalid;
        }
        // The stream handle is stored in the value so that DisposeStreamValue can match it to the
        // note made below.
        valueP->streamH = streamH;
        valueP->val = ValueOf(*ref, pre_expressionB != FALSE);
        model.NoteStreamValue(streamH);
        return A_Err_NONE;
    });
}

A_Err DisposeStreamValue(AEGP_StreamValue2* valueP) {
    return ProjectCall("AEGP_DisposeStreamValue", [&](ProjectModel& model) -> A_Err {
        // A null value, or a stream handle for which the model reports no value to dispose, is
        // recorded as misuse.
        if (valueP == nullptr || !model.DisposeStreamValue(valueP->streamH)) {
            model.NoteMisuse("AEGP_DisposeStreamValue of a value the host did not hand out");
            return kInvalid;
        }
        return A_Err_NONE;
    });
}

A_Err SetStreamValue(AEGP_PluginID, AEGP_StreamRefH streamH, AEGP_StreamValue2* valueP) {
    return ProjectCall("AEGP_SetStreamValue", [&](ProjectModel& model) -> A_Err {
        ProjectModel::StreamRef* ref = model.FindStreamRef(streamH);
        if (ref == nullptr || valueP == nullptr) {
            return kInvalid;
        }
        if (ref->stream != nullptr) {
            // Only the base value changes, so an enabled expression value still wins on reads
            // through ValueOf, and for a layer stream an expressionValues entry does too.
            ref->stream->value = valueP->val;
        } else {
            ref->layer->streams[ref->layerStream] = valueP->val;
        }
        return A_Err_NONE;
    });
}

A_Err GetLayerStreamValue(AEGP_LayerH layerH, AEGP_LayerStream which_stream, AEGP_LTimeMode, const A_Time* timePT,
                          A_Boolean pre_expressionB, AEGP_StreamVal2* stream_valP, AEGP_StreamType*) {
    return LayerCall("AEGP_GetLayerStreamValue", layerH, stream_valP, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        // The stream type output is ignored, and the stream must be in the layer's map.
        if (timePT == nullptr || !layer.streams.contains(which_stream)) {
            return kInvalid;
        }
        // A temporary reference lets this reuse ValueOf without creating a handle, so there is
        // nothing to dispose afterwards.
        ProjectModel::StreamRef ref;
        ref.layer = &layer;
        ref.layerStream = which_stream;
        *stream_valP = ValueOf(ref, pre_expressionB != FALSE);
        return A_Err_NONE;
    });
}

// Resolves a stream handle for the dynamic-stream calls and runs the body on its effect parameter;
// an unknown handle gives kInvalid.
template <class Body>
A_Err EffectStreamCall(const char* name, AEGP_StreamRefH streamH, Body&& body) {
    return ProjectCall(name, [&](ProjectModel& model) -> A_Err {
        ProjectModel::StreamRef* ref = model.FindStreamRef(streamH);
        if (ref == nullptr) {
            return kInvalid;
        }
        if (ref->stream == nullptr) {
            // Layer transform streams are not dynamic: no names, flags or
            // expressions of their own in this host.
            return kBadParam;
        }
        return body(*ref->stream);
    });
}

A_Err SetExpressionState(AEGP_PluginID, AEGP_StreamRefH streamH, A_Boolean enabledB) {
    return EffectStreamCall("AEGP_SetExpressionState", streamH, [&](ProjectStream& stream) -> A_Err {
        // Any nonzero value enables the expression, and its text is left as it is.
        stream.expressionEnabled = enabledB != FALSE;
        return A_Err_NONE;
    });
}

A_Err SetExpression(AEGP_PluginID, AEGP_StreamRefH streamH, const A_UTF16Char* expressionP) {
    return EffectStreamCall("AEGP_SetExpression", streamH, [&](ProjectStream& stream) -> A_Err {
        if (expressionP == nullptr) {
            return kBadParam;
        }
        stream.expression = ToUtf8(expressionP);
        // A non-empty expression enables itself and an empty one disables the expression, so
        // setting "" switches it off.
        stream.expressionEnabled = !stream.expression.empty();
        return A_Err_NONE;
    });
}

A_Err GetDynamicStreamFlags(AEGP_StreamRefH streamH, AEGP_DynStreamFlags* flagsP) {
    return EffectStreamCall("AEGP_GetDynamicStreamFlags", streamH, [&](ProjectStream& stream) -> A_Err {
        if (flagsP == nullptr) {
            return kBadParam;
        }
        *flagsP = stream.flags;
        return A_Err_NONE;
    });
}

A_Err SetDynamicStreamFlag(AEGP_StreamRefH streamH, AEGP_DynStreamFlags one_flag, A_Boolean, A_Boolean setB) {
    return EffectStreamCall("AEGP_SetDynamicStreamFlag", streamH, [&](ProjectStream& stream) -> A_Err {
        // As with layer flags, exactly one bit must be set: 0x8 passes, while 0x9 (since 0x9 & 0x8
        // is 0x8) and 0 fail.
        if (one_flag == 0 || (one_flag & (one_flag - 1)) != 0) {
            return kBadParam;
        }
        // The first boolean is ignored; setB alone decides whether to set or clear.
        stream.flags = setB ? (stream.flags | one_flag) : (stream.flags & ~one_flag);
        return A_Err_NONE;
    });
}

A_Err SetStreamName(AEGP_StreamRefH streamH, const A_UTF16Char* nameZ) {
    return EffectStreamCall("AEGP_SetStreamName", streamH, [&](ProjectStream& stream) -> A_Err {
        if (nameZ == nullptr) {
            return kBadParam;
        }
        stream.name = ToUtf8(nameZ);
        return A_Err_NONE;
    });
}

}  // namespace

void RegisterStreamSuites(SuiteRegistry& suites) {
    // Stream suite versions 2 and 4 share the same two functions, version 5 holds the full set,
    // and static storage keeps every table valid after registration.
    static const AEGP_StreamSuite2 stream2{GetNewEffectStreamByIndex, DisposeStream};
    static const AEGP_StreamSuite4 stream4{GetNewEffectStreamByIndex, DisposeStream};
    static const AEGP_StreamSuite5 stream5{GetNewLayerStream,  GetNewEffectStreamByIndex, DisposeStream,
                                           GetStreamName,      GetNewStreamValue,         DisposeStreamValue,
                                           SetStreamValue,     GetLayerStreamValue,       SetExpressionState,
                                           SetExpression};
    static const AEGP_DynamicStreamSuite4 dynamicStream{GetDynamicStreamFlags, SetDynamicStreamFlag, SetStreamName};

    suites.Register(kAEGPStreamSuite, kAEGPStreamSuiteVersion2, &stream2);
    suites.Register(kAEGPStreamSuite, kAEGPStreamSuiteVersion4, &stream4);
    suites.Register(kAEGPStreamSuite, kAEGPStreamSuiteVersion5, &stream5);
    suites.Register(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion4, &dynamicStream);
}

}  // namespace nq::host
