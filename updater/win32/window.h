#pragma once
// The update window: its controls, its messages, and the worker threads it
// starts for the flow.

// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include <string>

#include "handles.h"
#include "updater/flow.h"

namespace kez::win32 {

// Posted by the workers to the window.
inline constexpr UINT statusMessage = WM_APP + 1;    // wParam: updater::WorkerStatus
inline constexpr UINT finishedMessage = WM_APP + 2;  // wParam: updater::WorkerResult
inline constexpr UINT progressMessage =
    WM_APP + 3;  // wParam: percent; lParam: std::string*, freed by the window

// Control ids.
inline constexpr int progressId = 101;
inline constexpr int statusId = 102;
inline constexpr int notesId = 103;
inline constexpr int startButtonId = 104;
inline constexpr int laterButtonId = 105;

class MainWindow final : public updater::FlowView {
public:
    // Registers the window class and creates the window, hidden, with its
    // controls. Throws Win32Error.
    MainWindow(HINSTANCE instance, int showCommand);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The flow receives the window's events from now on.
    void attach(updater::UpdaterFlow& flow) { flow_ = &flow; }
    HWND handle() const { return window_; }

    // Runs the message loop until the window is gone; the exit code quit() was given.
    int run();

    void showWindow() override;
    void setNotes(const std::string& notes) override;
    void setStatus(const std::string& text) override;
    void setProgress(int percent) override;
    void setButtonsVisible(bool visible) override;
    void setStartEnabled(bool enabled) override;
    void setLaterEnabled(bool enabled) override;
    void setWindowEnabled(bool enabled) override;
    void messageBox(updater::MessageIcon icon, const std::string& title, const std::string& text,
                    bool owned) override;
    bool startWorker(updater::WorkerKind kind) override;
    void quit(int exitCode) override;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    HWND createControl(DWORD extendedStyle, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                       int y, int width, int height, int id);

    HINSTANCE instance_;
    int showCommand_;
    HWND window_ = nullptr;
    HWND status_ = nullptr;
    HWND notes_ = nullptr;
    HWND progress_ = nullptr;
    HWND startButton_ = nullptr;
    HWND laterButton_ = nullptr;
    GdiObject font_;
    updater::UpdaterFlow* flow_ = nullptr;
    int exitCode_ = 0;
    std::string failure_;  // an exception met inside the window procedure
};

}  // namespace kez::win32
