// Edits in the platform's handheld look: the text on the colour the parent
// picks (read-only and disabled edits get a static's colours, grey by
// default), the selection highlighted while the edit has the focus (always
// with ES_NOHIDESEL), password characters in place of the text, and the
// view scrolled so the caret shows. The caret itself is not drawn.
#include <algorithm>
#include <vector>

#include "controls/control_paint.h"
#include "controls/edit.h"

namespace host::controls {
namespace {

struct Row {
    size_t start;
    size_t length;
};

int Extent(HDC dc, const std::u16string& s, size_t start, size_t length) {
    SIZE size{};
    if (length > 0) GetTextExtentPoint32W(dc, s.c_str() + start, static_cast<int>(length), &size);
    return size.cx;
}

// One paragraph's rows: broken at spaces to fit `width` when wrapping, a
// word wider than the row cut where it must be.
void WrapParagraph(HDC dc, const std::u16string& s, size_t start, size_t end, int width, bool wrap,
                   std::vector<Row>* rows) {
    if (!wrap || start == end) {
        rows->push_back(Row{start, end - start});
        return;
    }
    while (start < end) {
        size_t fit = start;
        size_t last_space = std::u16string::npos;
        int used = 0;
        while (fit < end) {
            const int advance = Extent(dc, s, fit, 1);
            if (used + advance > width && fit > start) break;
            used += advance;
            if (s[fit] == u' ') last_space = fit;
            ++fit;
        }
        if (fit < end && last_space != std::u16string::npos && last_space > start) fit = last_space + 1;
        rows->push_back(Row{start, fit - start});
        start = fit;
    }
}

std::vector<Row> RowsOf(HDC dc, const std::u16string& s, bool multiline, bool wrap, int width) {
    std::vector<Row> rows;
    if (!multiline) {
        rows.push_back(Row{0, s.size()});
        return rows;
    }
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(u"\r\n", start);
        WrapParagraph(dc, s, start, end == std::u16string::npos ? s.size() : end, width, wrap, &rows);
        if (end == std::u16string::npos) break;
        start = end + 2;
    }
    return rows;
}

size_t RowOf(const std::vector<Row>& rows, size_t index) {
    for (size_t i = rows.size(); i-- > 0;) {
        if (rows[i].start <= index) return i;
    }
    return 0;
}

// The rows as painted: the text (or its password characters) broken to the
// client area's width less the margins.
struct Layout {
    std::u16string shown;
    std::vector<Row> rows;
    RECT area{};
    int line = 1;
    bool multiline = false;
};

Layout LayOut(HWND hwnd, const EditState& state, HDC dc) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    Layout out;
    out.multiline = (style & ES_MULTILINE) != 0;
    out.shown =
        (style & ES_PASSWORD) && !out.multiline ? std::u16string(state.text.size(), state.password_char) : state.text;
    GetClientRect(hwnd, &out.area);
    InflateRect(&out.area, -Scaled(dc, 2), 0);
    const int width = std::max<int>(1, out.area.right - out.area.left);
    out.line = LineHeight(dc);
    const bool wrap = out.multiline && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
    out.rows = RowsOf(dc, out.shown, out.multiline, wrap, width);
    return out;
}

// The first row shown: the user's scroll, moved just enough to show the
// caret's row while the view follows it, and never past the last full page.
size_t FirstRow(const EditState& state, const Layout& layout, size_t visible) {
    const size_t last_first = layout.rows.size() > visible ? layout.rows.size() - visible : 0;
    size_t first = std::min(state.top_row, last_first);
    if (state.follow_caret) {
        const size_t caret_row = RowOf(layout.rows, state.sel_end);
        if (caret_row < first) first = caret_row;
        if (caret_row >= first + visible) first = caret_row - visible + 1;
    }
    return first;
}

size_t VisibleRows(HWND hwnd, const Layout& layout) {
    RECT client{};
    GetClientRect(hwnd, &client);
    return static_cast<size_t>(std::max(1, static_cast<int>(client.bottom - client.top) / std::max(1, layout.line)));
}

}  // namespace

EditView ViewOfEdit(HWND hwnd, const EditState& state, HDC dc) {
    const Layout layout = LayOut(hwnd, state, dc);
    const size_t visible = VisibleRows(hwnd, layout);
    return EditView{layout.rows.size(), visible, layout.multiline ? FirstRow(state, layout, visible) : 0};
}

void PaintEdit(HWND hwnd, const EditState& state, HDC dc, HBRUSH brush) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    UseTextColor(dc, hwnd);
    const Layout layout = LayOut(hwnd, state, dc);
    const bool multiline = layout.multiline;
    const std::u16string& shown = layout.shown;
    const RECT& area = layout.area;
    const int width = std::max<int>(1, area.right - area.left);
    const int line = layout.line;
    const std::vector<Row>& rows = layout.rows;

    // Scrolled so that the caret's place shows, and its row while the view follows it.
    const size_t caret_row = RowOf(rows, state.sel_end);
    const size_t first = multiline ? FirstRow(state, layout, VisibleRows(hwnd, layout)) : 0;
    const Row& at = rows[caret_row];
    const int caret_x = Extent(dc, shown, at.start, std::min(state.sel_end, at.start + at.length) - at.start);
    const int scroll_x = caret_x > width ? caret_x - width + width / 3 : 0;
    int top = client.top + (multiline ? 1 : std::max(0, static_cast<int>(client.bottom - client.top - line) / 2));

    const bool show_selection = GetFocus() == hwnd || (style & ES_NOHIDESEL);
    const size_t lo = std::min(state.sel_start, state.sel_end), hi = std::max(state.sel_start, state.sel_end);
    const UINT align = style & (ES_CENTER | ES_RIGHT);
    for (size_t i = first; i < rows.size() && top < client.bottom; ++i, top += line) {
        const Row& row = rows[i];
        int x = area.left - scroll_x;
        const int row_width = Extent(dc, shown, row.start, row.length);
        if (align == ES_CENTER) x = area.left + (width - row_width) / 2;
        if (align == ES_RIGHT) x = area.right - row_width;
        // Up to three runs: before, inside and after the selection.
        const size_t end = row.start + row.length;
        const size_t cuts[4] = {row.start, std::clamp(lo, row.start, end), std::clamp(hi, row.start, end), end};
        for (int run = 0; run < 3; ++run) {
            const size_t n = cuts[run + 1] - cuts[run];
            if (n == 0) continue;
            const int run_width = Extent(dc, shown, cuts[run], n);
            const bool selected = run == 1 && show_selection;
            const COLORREF text = GetTextColor(dc);
            if (selected) {
                FillColor(dc, RECT{x, top, x + run_width, top + line}, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            const int mode = selected ? SetBkMode(dc, TRANSPARENT) : 0;
            ExtTextOutW(dc, x, top, ETO_CLIPPED, &area, shown.c_str() + cuts[run], static_cast<UINT>(n), nullptr);
            if (selected) {
                SetBkMode(dc, mode);
                SetTextColor(dc, text);
            }
            x += run_width;
        }
    }
}

}  // namespace host::controls
