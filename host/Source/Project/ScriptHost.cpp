/*
 * Runs plug-in script text in a fresh Duktape heap per call and lets the script's dialogs talk to
 * this host. Run makes the calling ScriptHost current for the thread, registers three native
 * functions and evaluates the prelude, then evaluates the program and turns its completion value
 * or error into a ScriptResult. The natives reach the host only through tCurrent. Through it they
 * record each shown dialog and take queued answers for windows and open dialogs. Clear empties
 * every queue and record, and TakeRawResult hands out queued byte results in order.
 */
#include <NqHost/ScriptHost.h>

#include <duktape.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nq::host {

namespace {

// The host's dialog objects, as far as plug-in scripts use them. Everything
// a dialog shows is handed to __nqRecord; answers come from the queues.
constexpr const char* kPrelude = R"js(
function Window(type, title, bounds, properties) {
    this.type = String(type);
    this.title = title === undefined ? "" : String(title);
    this.children = [];
    this.layout = { layout: function() {}, resize: function() {} };
}
Window.prototype.add = function(kind, bounds, text) {
    var control = { kind: String(kind), text: text === undefined ? "" : text, properties: {} };
    this.children.push(control);
    return control;
};
Window.prototype.show = function() {
    var texts = [];
    for (var i = 0; i < this.children.length; i++) {
        texts.push(String(this.children[i].text));
    }
    __nqRecord("window", this.title, texts);
    return __nqWindowAnswer();
};
Window.prototype.close = function() {};
function alert(text, title) {
    __nqRecord("alert", title === undefined ? "" : String(title), [String(text)]);
}
var File = {
    openDialog: function(caption, filter) {
        __nqRecord("openDialog", caption === undefined ? "" : String(caption),
                   [filter === undefined ? "" : String(filter)]);
        var path = __nqOpenDialogAnswer();
        return path === null ? null : { fsName: path, fullName: path };
    }
};
)js";

// The host whose Run is active on this thread. The native functions have no other way to find it,
// so it is set only inside Run.
thread_local ScriptHost* tCurrent = nullptr;

// Passed to duk_create_heap as the fatal handler. Duktape expects it not to return, so it aborts.
[[noreturn]] void Fatal(void*, const char* message) {
    // Only reached for an error outside a protected call, which this host
    // never makes.
    std::fprintf(stderr, "Script engine fatal error: %s\n", message != nullptr ? message : "");
    std::abort();
}

// Reads by length, so embedded NUL characters survive. duk_safe_to_lstring also coerces
// non-strings, for example 42 becomes "42".
std::string Text(duk_context* ctx, duk_idx_t index) {
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, index, &length);
    return std::string(text, length);
}

// Native functions raise script errors, never C++ exceptions: the C++ work
// runs in Body, which catches everything and leaves a message; duk_error is
// called only once every C++ object of the call is gone.
template <duk_ret_t (*Body)(duk_context*, char (&)[256])>
duk_ret_t Native(duk_context* ctx) {
    // duk_error does not return; it unwinds without running C++ destructors. So the message must
    // sit in this plain buffer, and every string or vector must already be destroyed inside Body.
    char error[256] = {};
    const duk_ret_t result = Body(ctx, error);
    if (error[0] != 0) {
        return duk_error(ctx, DUK_ERR_ERROR, "%s", error);
    }
    return result;
}

void Fail(char (&error)[256], const char* what) {
    // snprintf truncates longer messages to 255 characters plus the terminator.
    std::snprintf(error, sizeof(error), "%s", what);
}

duk_ret_t RecordBody(duk_context* ctx, char (&error)[256]) {
    try {
        ShownDialog dialog;
        dialog.kind = Text(ctx, 0);
        dialog.title = Text(ctx, 1);
        // A third argument that is not an array records the dialog with no texts.
        if (duk_is_array(ctx, 2)) {
            const duk_size_t count = duk_get_length(ctx, 2);
            for (duk_size_t i = 0; i < count; ++i) {
                duk_get_prop_index(ctx, 2, static_cast<duk_uarridx_t>(i));
                dialog.texts.push_back(Text(ctx, -1));
                duk_pop(ctx);
            }
        }
        // Record is called only after every text has been read, so a failing read records nothing.
        tCurrent->Record(std::move(dialog));
    } catch (const std::exception& e) {
        Fail(error, e.what());
    } catch (...) {
        Fail(error, "Unexpected exception");
    }
    return 0;
}

duk_ret_t WindowAnswerBody(duk_context* ctx, char (&error)[256]) {
    try {
        // The answer is pushed as the script's return value, which is why the body reports one
        // result.
        duk_push_int(ctx, tCurrent->NextWindowAnswer());
    } catch (...) {
        Fail(error, "Unexpected exception");
    }
    return 1;
}

duk_ret_t OpenDialogAnswerBody(duk_context* ctx, char (&error)[256]) {
    try {
        const std::optional<std::string> answer = tCurrent->NextOpenDialogAnswer();
        if (answer) {
            // Pushed by length, so a path containing NUL keeps its full size.
            duk_push_lstring(ctx, answer->data(), answer->size());
        } else {
            // The prelude turns null into a null return from File.openDialog, as if the dialog
            // were cancelled.
            duk_push_null(ctx);
        }
    } catch (...) {
        Fail(error, "Unexpected exception");
    }
    return 1;
}

duk_ret_t Setup(duk_context* ctx, void*) {
    duk_push_c_function(ctx, Native<RecordBody>, 3);
    duk_put_global_string(ctx, "__nqRecord");
    duk_push_c_function(ctx, Native<WindowAnswerBody>, 0);
    duk_put_global_string(ctx, "__nqWindowAnswer");
    duk_push_c_function(ctx, Native<OpenDialogAnswerBody>, 0);
    duk_put_global_string(ctx, "__nqOpenDialogAnswer");
    // Runs after the three globals exist, since the prelude's functions call them by name.
    duk_eval_string_noresult(ctx, kPrelude);
    return 0;
}

// Owns one heap for the length of a single Run. A null ctx means creation failed, and the
// destructor then skips it.
struct Heap {
    duk_context* ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, Fatal);
    ~Heap() {
        if (ctx != nullptr) {
            duk_destroy_heap(ctx);
        }
    }
};

// Restores the previous host on exit, so a nested Run on the same thread leaves the outer one
// current again.
struct CurrentGuard {
    ScriptHost* previous;
    explicit CurrentGuard(ScriptHost* host) : previous(tCurrent) { tCurrent = host; }
    ~CurrentGuard() { tCurrent = previous; }
};

}  // namespace

ScriptResult ScriptHost::Run(const std::string& program) {
    // The program is kept even when the engine later fails to start or the script throws.
    mPrograms.push_back(program);
    ScriptResult result;
    Heap heap;
    if (heap.ctx == nullptr) {
        result.error = "Failed to create the script engine";
        return result;
    }
    // Declared after heap, so tCurrent is restored before the heap is destroyed.
    CurrentGuard current(this);
    // A failure while registering or evaluating the prelude leaves the error on the stack top;
    // success leaves Setup's undefined return value.
    if (duk_safe_call(heap.ctx, Setup, nullptr, 0, 1) != DUK_EXEC_SUCCESS) {
        result.error = Text(heap.ctx, -1);
        return result;
    }
    // Drops Setup's return value so that, after the eval, index -1 is the program's own result.
    duk_pop(heap.ctx);
    if (duk_peval_lstring(heap.ctx, program.data(), program.size()) != 0) {
        result.error = Text(heap.ctx, -1);
        return result;
    }
    result.ok = true;
    // An undefined completion leaves value empty, while ok still becomes true.
    if (!duk_is_undefined(heap.ctx, -1)) {
        result.value = Text(heap.ctx, -1);
    }
    return result;
}

// Results come out first in, first out; none queued gives nullopt.
std::optional<std::vector<uint8_t>> ScriptHost::TakeRawResult() {
    if (mRawResults.empty()) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes = std::move(mRawResults.front());
    mRawResults.pop_front();
    return bytes;
}

void ScriptHost::Clear() {
    mRawResults.clear();
    mWindowAnswers.clear();
    mOpenAnswers.clear();
    mShown.clear();
    mPrograms.clear();
}

// With no queued answer a window reports 1, so scripts without prepared answers still proceed.
int ScriptHost::NextWindowAnswer() {
    if (mWindowAnswers.empty()) {
        return 1;
    }
    const int answer = mWindowAnswers.front();
    mWindowAnswers.pop_front();
    return answer;
}

// An empty queue and a queued nullopt both read as cancelled.
std::optional<std::string> ScriptHost::NextOpenDialogAnswer() {
    if (mOpenAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = std::move(mOpenAnswers.front());
    mOpenAnswers.pop_front();
    return answer;
}

}  // namespace nq::host
