/*
 * Runs the updater's single right-to-left window and ties it to an UpdaterFlow. The constructor
 * registers the class and creates the window, WM_CREATE builds the status line, notes box,
 * progress bar and two buttons, and run() pumps messages until WM_DESTROY posts the quit. Clicks,
 * close requests and worker reports go to flow_ when it is set. Work runs on a separate thread
 * that never touches the controls: it posts status, progress and finished messages, and the UI
 * thread hands them to the flow. An exception raised while handling a message is stored in
 * failure_ and rethrown by the constructor or by run().
 */
#include "window.h"

#include <commctrl.h>

#include <memory>

#include "error.h"
#include "text.h"
#include "updater/texts.h"

namespace kez::win32 {
namespace {

// The smoke test's window probe finds the window by this class name.
constexpr wchar_t windowClass[] = L"KEZUpdater";
// The window has no sizing frame, so the fixed control positions below, 480 wide from x = 20, fit
// this size.
constexpr int windowWidth = 520;
constexpr int windowHeight = 300;

// Right to left: the layout is mirrored, the text reads right to left and lines up on the right.
constexpr DWORD rightToLeft = WS_EX_LAYOUTRTL | WS_EX_RTLREADING | WS_EX_RIGHT;

// Line breaks of the notes as the edit control wants them.
std::wstring withCrLf(const std::wstring& text) {
    // A lone \n gets a \r before it, while an existing \r\n is kept. A \n at index 0 counts as
    // lone. So "a\nb\r\nc" becomes "a\r\nb\r\nc".
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

// Posts the worker's reports to the window; the window hands them to the flow.
class PostingReporter final : public updater::WorkerReporter {
public:
    explicit PostingReporter(HWND window) : window_(window) {}
    void status(updater::WorkerStatus status) override {
        // Posting rather than sending means the worker thread never waits on the UI thread. The
        // status value travels in wParam.
        PostMessageW(window_, statusMessage, static_cast<WPARAM>(status), 0);
    }
    void progress(int percent, std::string text) override {
        // The text goes on the heap, with its pointer carried in lParam. Ownership passes to the
        // window only when the post succeeds; otherwise the unique_ptr frees it here.
        auto owned = std::make_unique<std::string>(std::move(text));
        if (PostMessageW(window_, progressMessage, static_cast<WPARAM>(percent),
                         reinterpret_cast<LPARAM>(owned.get())))
            owned.release();  // the window frees it
    }
    void finished(updater::WorkerResult result) override {
        PostMessageW(window_, finishedMessage, static_cast<WPARAM>(result), 0);
    }

private:
    HWND window_;
};

// Holds what the worker thread needs. startWorker allocates it and workerMain frees it.
struct WorkerStart {
    updater::UpdaterFlow* flow;
    updater::WorkerKind kind;
    HWND window;
};

DWORD WINAPI workerMain(void* parameter) {
    // Taking ownership here frees the block when the thread ends, whether runWorker returns or
    // throws.
    const std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
    PostingReporter reporter(start->window);
    try {
        start->flow->runWorker(start->kind, reporter);
    } catch (...) {
        // Nothing may leave a thread: the window hears of the failure as a result.
        reporter.finished(start->kind == updater::WorkerKind::Update ? updater::WorkerResult::InstallFailed
                                                                     : updater::WorkerResult::Postponed);
    }
    return 0;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, int showCommand) : instance_(instance), showCommand_(showCommand) {
    // The progress bar and standard control classes must be ready before createControls creates
    // them.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // The system's arrow and dialog colour; no icon, cursor or brush of its own.
    WNDCLASSEXW windowClassInfo{};
    windowClassInfo.cbSize = sizeof windowClassInfo;
    windowClassInfo.lpfnWndProc = procedure;
    windowClassInfo.hInstance = instance;
    windowClassInfo.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClassInfo.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClassInfo.lpszClassName = windowClass;
    // A class that is already registered, as for a second MainWindow in this process, is accepted.
    if (!RegisterClassExW(&windowClassInfo) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throwLastError("RegisterClassExW");

    const std::wstring title = toWide(updater::texts::kWindowTitle);
    // Passing this as the create parameter lets procedure bind the object and set window_ at
    // WM_NCCREATE. That happens before WM_CREATE runs createControls, which uses window_ as the
    // parent.
    window_ = CreateWindowExW(rightToLeft, windowClass, title.c_str(),
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                              windowWidth, windowHeight, nullptr, nullptr, instance, this);
    if (window_ == nullptr) {
        // If createControls threw, procedure returned -1 from WM_CREATE and stored the message, so
        // that message is raised instead of the last error.
        if (!failure_.empty()) throw std::runtime_error(failure_);
        throwLastError("CreateWindowExW");
    }
}

MainWindow::~MainWindow() {
    // Runs only when WM_DESTROY has not already cleared window_.
    if (window_ != nullptr) DestroyWindow(window_);
}

HWND MainWindow::createControl(DWORD extendedStyle, const wchar_t* className, const wchar_t* text,
                               DWORD style, int x, int y, int width, int height, int id) {
    // Every control is a visible child of window_, with its id passed through the menu parameter.
    // A failure throws.
    HWND control =
        CreateWindowExW(extendedStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                        window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    if (control == nullptr) throwLastError("CreateWindowExW");
    return control;
}

void MainWindow::createControls() {
    // The font is created before the controls so all of them can be given it at the end.
    font_.reset(CreateFontW(18, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ARABIC_CHARSET, OUT_TT_PRECIS,
                            CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    if (!font_) throwLastError("CreateFontW");

    // The controls take the window's mirrored layout, and in a mirrored
    // window "right" and "right-to-left reading" name the trailing edge and
    // the reversed order: left-aligned, left-to-right text. So they ask for
    // the leading edge and the normal order, which here are the right edge
    // and right to left.
    status_ = createControl(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 20, 20, 480, 20, statusId);
    notes_ = createControl(WS_EX_LAYOUTRTL | WS_EX_CLIENTEDGE, L"EDIT", L"",
                           ES_MULTILINE | ES_READONLY | ES_LEFT | ES_AUTOVSCROLL | WS_VSCROLL, 20, 50, 480,
                           80, notesId);
    progress_ = createControl(0, PROGRESS_CLASSW, L"", 0, 20, 140, 480, 20, progressId);
    // The range is 0 to 100, so setProgress takes a percent directly. The bar starts empty.
    SendMessageW(progress_, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    const std::wstring start = toWide(updater::texts::kStartButton);
    const std::wstring later = toWide(updater::texts::kLaterButton);
    startButton_ = createControl(0, L"BUTTON", start.c_str(), BS_PUSHBUTTON | WS_TABSTOP, 20, 180, 160, 30,
                                 startButtonId);
    laterButton_ = createControl(0, L"BUTTON", later.c_str(), BS_PUSHBUTTON | WS_TABSTOP, 250, 180, 160, 30,
                                 laterButtonId);
    // The progress bar shows no text and is left out. FALSE means no redraw now, since the window
    // is not shown until showWindow.
    for (HWND control : {status_, notes_, startButton_, laterButton_})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // Messages that arrive before WM_NCCREATE find no pointer and go to DefWindowProcW.
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross the system's frames: remember it, end the loop,
    // and let run() raise it on the UI thread's own stack.
    try {
        return self->handleMessage(window, message, wParam, lParam);
    } catch (const std::exception& error) {
        self->failure_ = error.what();
    } catch (...) {
        self->failure_ = "unknown failure in the window";
    }
    // For WM_CREATE, -1 makes CreateWindowExW return null, and the constructor then raises the
    // stored failure. For any other message, destroying the window posts the quit, and run()
    // rethrows.
    if (message == WM_CREATE) return -1;
    DestroyWindow(window);
    return 0;
}

LRESULT MainWindow::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            createControls();
            return 0;
        case WM_COMMAND:
            // Clicks that arrive while flow_ is null are ignored.
            if (HIWORD(wParam) == BN_CLICKED && flow_ != nullptr) {
                if (LOWORD(wParam) == startButtonId) flow_->onStartClicked();
                if (LOWORD(wParam) == laterButtonId) flow_->onLaterClicked();
            }
            return 0;
        case WM_CLOSE:
            // The flow decides: a mandatory update or a running installation keeps the window.
            if (flow_ != nullptr)
                flow_->onCloseRequested();
            else
                quit(0);
            return 0;
        case statusMessage:
            if (flow_ != nullptr) flow_->onWorkerStatus(static_cast<updater::WorkerStatus>(wParam));
            return 0;
        case progressMessage: {
            // Adopting the reporter's string frees it even when flow_ is null.
            const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
            if (flow_ != nullptr) flow_->onWorkerProgress(static_cast<int>(wParam), *text);
            return 0;
        }
        case finishedMessage:
            if (flow_ != nullptr) flow_->onWorkerFinished(static_cast<updater::WorkerResult>(wParam));
            return 0;
        case WM_DESTROY:
            // Cleared first so that quit(), the destructor and run()'s dialog check stop using a
            // destroyed window. The quit carries exitCode_ as set by quit().
            window_ = nullptr;
            PostQuitMessage(exitCode_);
            return 0;
        case WM_NCDESTROY:
            // Unbinding the object sends any later message straight to DefWindowProcW.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            return DefWindowProcW(window, message, wParam, lParam);
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

int MainWindow::run() {
    MSG message;
    for (;;) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        // 0 means WM_QUIT was received, and -1 means GetMessageW itself failed.
        if (result == 0) break;
        if (result == -1) throwLastError("GetMessageW");
        // IsDialogMessageW moves focus between the WS_TABSTOP buttons with Tab and handles such
        // keys itself. The messages it takes are not dispatched again.
        if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Raises a failure that procedure stored while the loop was running.
    if (!failure_.empty()) throw std::runtime_error(failure_);
    return exitCode_;
}

void MainWindow::showWindow() {
    ShowWindow(window_, showCommand_);
    ::UpdateWindow(window_);
}

void MainWindow::setNotes(const std::string& notes) {
    SetWindowTextW(notes_, withCrLf(toWide(notes)).c_str());
}

void MainWindow::setStatus(const std::string& text) {
    SetWindowTextW(status_, toWide(text).c_str());
}

void MainWindow::setProgress(int percent) {
    // The percent is passed as is; the bar's range is 0 to 100.
    SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void MainWindow::setButtonsVisible(bool visible) {
    ShowWindow(startButton_, visible ? SW_SHOW : SW_HIDE);
    ShowWindow(laterButton_, visible ? SW_SHOW : SW_HIDE);
}

void MainWindow::setStartEnabled(bool enabled) {
    EnableWindow(startButton_, enabled);
}

void MainWindow::setLaterEnabled(bool enabled) {
    EnableWindow(laterButton_, enabled);
}

void MainWindow::setWindowEnabled(bool enabled) {
    EnableWindow(window_, enabled);
}

void MainWindow::messageBox(updater::MessageIcon icon, const std::string& title, const std::string& text,
                            bool owned) {
    const UINT type = (icon == updater::MessageIcon::Error ? MB_ICONERROR : MB_ICONWARNING) | MB_OK |
                      MB_RTLREADING | MB_RIGHT;
    // An owned box has the window as its owner. An unowned one has none.
    MessageBoxW(owned ? window_ : nullptr, toWide(text).c_str(), toWide(title).c_str(), type);
}

bool MainWindow::startWorker(updater::WorkerKind kind) {
    // flow_ and window_ are copied into the block, so the thread never reads the MainWindow. The
    // block is released to the thread only after CreateThread succeeds; otherwise it is freed
    // here.
    auto start = std::make_unique<WorkerStart>(WorkerStart{flow_, kind, window_});
    KernelHandle thread(CreateThread(nullptr, 0, workerMain, start.get(), 0, nullptr));
    if (!thread) return false;
    start.release();  // the thread owns it now
    return true;
}

void MainWindow::quit(int exitCode) {
    // The code is stored before DestroyWindow, so WM_DESTROY posts it with the quit and run()
    // returns it.
    exitCode_ = exitCode;
    if (window_ != nullptr) DestroyWindow(window_);
}

}  // namespace kez::win32
