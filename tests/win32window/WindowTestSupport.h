// What the native window's tests share: the demo store made once, a window on it built in this
// process, and readers of what the window shows, through the same messages any program could
// send it.
#pragma once

#include "tests/fixtures/FixtureStore.h"
#include "win32window/Unit_FormMain.h"
#include "win32window/WinHandles.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <windows.h>

namespace palvo::test {

// A program started as Windows starts one; ended at destruction if still running.
class Process {
public:
    Process(const std::string& program, const std::string& arguments);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    DWORD id() const { return id_; }
    // Nothing when it is still running after the time given.
    std::optional<DWORD> exitCode(DWORD timeoutMilliseconds) const;

private:
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
};

// The demo store's folder, made once by make-demo-store for every test of the executable;
// the store lies in <folder>\Dalmund\Palvo KVX.
const std::string& demoAppData();

// Services that find the store under appData and take documents as the Documents folder.
FormServices servicesFor(const std::string& appData, const std::string& documents);

std::string windowText(HWND window);
HWND control(HWND form, int id);
std::string panelText(HWND form, int panel);

// Runs on another thread while this one serves a modal box: waits until a message box of the
// current process with the caption appears, reads its text and presses its OK button.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(std::string caption);
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // Waits for the answer; false when no box came within the time allowed.
    bool answered();
    const std::string& text() const { return text_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string text_;
};

// A fresh window on the demo store, writing below its own output folder.
class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override;

    win32::OleSession ole_;
    TempFolder documents_;
    std::unique_ptr<win32::TForm1> form_;
    HWND window_ = nullptr;
};

} // namespace palvo::test
