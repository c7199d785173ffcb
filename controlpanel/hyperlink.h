// The link to the maker's web site: a window of the class "CHyperlinkWnd"
// that takes the place of a static placeholder in a dialog, draws its text
// underlined in blue with a hand cursor, and opens its target through the
// shell when clicked or when the space bar is pressed while it has the focus.
#pragma once

#include <windows.h>

namespace vg {

// What the links open, and the text they show.
constexpr const char* kMakerWebAddress = "http://www.verdigrove.example/";

class Hyperlink {
public:
    Hyperlink();
    ~Hyperlink();
    Hyperlink(const Hyperlink&) = delete;
    Hyperlink& operator=(const Hyperlink&) = delete;

    // Replaces the placeholder `controlId` of `dialog` by the link window,
    // centred over the placeholder and as large as its text plus a margin.
    // False when the window cannot be created.
    bool Attach(HWND dialog, int controlId, const char* target);
    // Destroys the link window and its font, if attached.
    void Detach();

    HWND Window() const { return window; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnFocusChange();
    void OpenIfFocused();

    int controlId = 0;
    HWND window = nullptr;
    HWND parent = nullptr;
    char text[260] = {};
    char target[260] = {};
    HFONT font = nullptr;       // its own, made for the dialog's DPI when attached
    HFONT shownFont = nullptr;  // given by the dialog at another DPI, or null
    RECT textRect = {};
    HINSTANCE instance = nullptr;
};

}  // namespace vg
