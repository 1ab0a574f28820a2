#pragma once

// The host's scripting, as far as plug-ins use it: programs run in the
// JavaScript engine the plug-in embeds (Duktape), with stand-ins of the
// host's dialog objects - Window (a dialog with controls, shown modally),
// alert and File.openDialog - whose answers a test queues beforehand. Every
// dialog shown is recorded with its title and texts. Scripting can be
// switched off, as when the host is busy.
//
// A program's value is its completion value as text. A program that fails
// (syntax or run-time error) gives the error's text and a non-zero result.
// No C++ exception crosses the engine: every engine call runs protected and
// the stand-in objects' native functions report failures as script errors.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace nq::host {

struct ShownDialog {
    std::string kind;   // "window", "alert" or "openDialog"
    std::string title;  // window title, alert title, open dialog caption
    std::vector<std::string> texts;  // window: the text of each control; openDialog: the filter text
};

struct ScriptResult {
    bool ok = false;
    std::string value;  // completion value as text ("" for undefined)
    std::string error;  // the error's text when !ok
};

class ScriptHost {
public:
    // Answers of the next dialogs, in order. A window's answer is the value
    // its show() returns (1 for OK, 2 for cancel); when none is queued show()
    // returns 1. An open dialog's answer is the chosen path, or nullopt for
    // cancel; when none is queued the dialog is cancelled.
    void QueueWindowAnswer(int answer) { mWindowAnswers.push_back(answer); }
    void QueueOpenDialogAnswer(std::optional<std::string> path) { mOpenAnswers.push_back(std::move(path)); }

    // The bytes the host hands back for the next program instead of its
    // value (the program still runs), to give plug-ins odd result handles.
    void QueueRawResult(std::vector<uint8_t> bytes) { mRawResults.push_back(std::move(bytes)); }
    std::optional<std::vector<uint8_t>> TakeRawResult();

    void SetAvailable(bool available) { mAvailable = available; }
    bool IsAvailable() const { return mAvailable; }

    ScriptResult Run(const std::string& program);

    const std::vector<ShownDialog>& Shown() const { return mShown; }
    const std::vector<std::string>& Programs() const { return mPrograms; }
    void Clear();

    // Used by the stand-in objects while a program runs.
    void Record(ShownDialog dialog) { mShown.push_back(std::move(dialog)); }
    int NextWindowAnswer();
    std::optional<std::string> NextOpenDialogAnswer();

private:
    bool mAvailable = true;
    std::deque<int> mWindowAnswers;
    std::deque<std::optional<std::string>> mOpenAnswers;
    std::deque<std::vector<uint8_t>> mRawResults;
    std::vector<ShownDialog> mShown;
    std::vector<std::string> mPrograms;
};

}  // namespace nq::host
