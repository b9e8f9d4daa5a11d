// What the native window's tests share: the demo store made once, a window on it built in this
// process, and readers of what the window shows, through the same messages any program could
// send it.
#pragma once

#include "tests/fixtures/FixtureStore.h"
#include "win32window/Unit_FormMain.h"
#include "win32window/WinHandles.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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

// Services that find the store under appData and take documents as the Documents folder, with
// no archive choice kept.
FormServices servicesFor(const std::string& appData, const std::string& documents);

std::string windowText(HWND window);
HWND control(HWND form, int id);
std::string panelText(HWND form, int panel);
// As a button tells its parent of a click, whether or not the window is in front.
void click(HWND form, int id);

// Answers a modal dialog that this thread is about to show, from another thread: waits until a
// visible dialog (#32770) of this thread that `matches` appears, then runs `answer` on it (which
// reads what it shows and presses a button, with messages that the modal loop serves).
class DialogAnswerer {
public:
    DialogAnswerer(std::function<bool(HWND)> matches, std::function<void(HWND)> answer);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // Waits for the answer; false when no such dialog came within the time allowed.
    bool answered();

private:
    std::thread watcher_;
    std::atomic<bool> found_{false};
};

// The texts of a dialog's static controls, joined (a message box's message).
std::string staticTexts(HWND dialog);
// The dialog's caption is the title.
std::function<bool(HWND)> titled(const std::string& title);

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
