// Stands in for kez_acc.exe in the smoke test.
//   (no option)   records in started.txt beside it which folder it runs in, and ends
//   --window      keeps a window open until asked to close, then records closed.txt
//   --stubborn    keeps a window open and ignores requests to close

// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include <string>

namespace {

std::wstring besideProgram(const wchar_t* name) {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring path(program, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

bool record(const wchar_t* name, const std::wstring& text) {
    HANDLE file = CreateFileW(besideProgram(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return ok != FALSE;
}

bool stubborn = false;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (stubborn) return 0;
        record(L"closed.txt", L"closed\r\n");
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int runWindow(HINSTANCE instance) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"KezClientStandIn";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"KezClientStandIn", L"kez_acc", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring options(commandLine);
    if (options.find(L"--window") != std::wstring::npos) return runWindow(instance);
    if (options.find(L"--stubborn") != std::wstring::npos) {
        stubborn = true;
        return runWindow(instance);
    }
    wchar_t folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) return 1;
    return record(L"started.txt", std::wstring(L"working folder: ") + folder + L"\r\n") ? 0 : 1;
}
