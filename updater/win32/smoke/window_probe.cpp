// Looks at and drives the updater's window from outside, for the smoke test
// under Wine (no input tools needed):
//   window_probe state        prints the window, its controls and any message boxes
//   window_probe click <id>   clicks the button with that control id
//   window_probe dismiss      presses OK on the message boxes
//   window_probe close        asks the window to close, as its close box does
// Exit code 2 when the window is not there.

// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

// WM_GETTEXT rather than GetWindowText: only the message reaches the text
// an edit control of another process keeps.
std::wstring textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return {};
    text.resize(static_cast<size_t>(copied));
    return text;
}

void print(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
}

// Control rectangle in its parent's client coordinates (mirrored like the parent).
std::string placement(HWND parent, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    const LONG left = rect.left < rect.right ? rect.left : rect.right;
    return std::to_string(left) + "," + std::to_string(rect.top) + " " +
           std::to_string(std::abs(rect.right - rect.left)) + "x" + std::to_string(rect.bottom - rect.top);
}

BOOL CALLBACK listBox(HWND window, LPARAM ownProcess) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (std::wstring(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == static_cast<DWORD>(ownProcess)) return TRUE;
    // The text of a message box is its static control 0xFFFF.
    HWND text = GetDlgItem(window, 0xFFFF);
    const HWND owner = GetWindow(window, GW_OWNER);
    print("box: " + utf8(textOf(window)) + " | " + (text ? utf8(textOf(text)) : std::string()) +
          (owner ? " | owned" : " | unowned"));
    return TRUE;
}

BOOL CALLBACK dismissBox(HWND window, LPARAM ownProcess) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (std::wstring(className) == L"#32770" && process != static_cast<DWORD>(ownProcess))
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

int state(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    print("title: " + utf8(textOf(window)));
    print("size: " + std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top));
    print("layout-rtl: " + std::string(exStyle & WS_EX_LAYOUTRTL ? "yes" : "no"));
    print("resizable: " +
          std::string(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) ? "yes" : "no"));
    print("visible: " + std::string(IsWindowVisible(window) ? "yes" : "no"));
    print("enabled: " + std::string(IsWindowEnabled(window) ? "yes" : "no"));
    const struct {
        int id;
        const char* name;
    } controls[] = {{101, "progress"}, {102, "status"}, {103, "notes"}, {104, "start"}, {105, "later"}};
    for (const auto& control : controls) {
        HWND child = GetDlgItem(window, control.id);
        if (child == nullptr) {
            print(std::string(control.name) + ": missing");
            continue;
        }
        std::string line = std::string(control.name) + ": at " + placement(window, child) + ", " +
                           (IsWindowVisible(child) ? "shown" : "hidden") + ", " +
                           (IsWindowEnabled(child) ? "enabled" : "disabled");
        if (control.id == 101)
            line += ", position " + std::to_string(SendMessageW(child, PBM_GETPOS, 0, 0)) + ", range " +
                    std::to_string(SendMessageW(child, PBM_GETRANGE, TRUE, 0)) + "-" +
                    std::to_string(SendMessageW(child, PBM_GETRANGE, FALSE, 0));
        print(line);
        if (control.id != 101) print(std::string(control.name) + "-text: " + utf8(textOf(child)));
    }
    EnumWindows(listBox, static_cast<LPARAM>(GetCurrentProcessId()));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    HWND window = FindWindowW(L"KEZUpdater", nullptr);
    if (window == nullptr) {
        print("window: none");
        return 2;
    }
    const std::wstring command = argc > 1 ? argv[1] : L"state";
    if (command == L"click" && argc > 2) {
        const int id = _wtoi(argv[2]);
        HWND button = GetDlgItem(window, id);
        if (button == nullptr) return 3;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return 0;
    }
    if (command == L"close") {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (command == L"dismiss") {
        EnumWindows(dismissBox, static_cast<LPARAM>(GetCurrentProcessId()));
        return 0;
    }
    return state(window);
}
