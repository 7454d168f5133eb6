/*
 * Turns an owner-drawn list box into a check list by subclassing it and keeping each item's check
 * and enabled state as bits in its item data. MakeCheckList installs CheckListProc under HookSlot.
 * Clicks on an item's box and the space bar both go through Toggle, which flips the checked bit,
 * repaints the item and notifies the parent. The parent's WM_DRAWITEM handler calls
 * DrawCheckListItem, which reads the same bits from itemData and uses BoxRect to split the item
 * rectangle into a box part and a text part.
 */
#include "CheckList.h"

#include "Ctrls.h"

namespace zk {

namespace {

// SubclassControl stores the previous window procedure under this name, and CallPreviousProc must
// pass the same name to reach it.
const char HookSlot[] = "zk.CheckList";

bool IsRightToLeft(HWND list) {
    return GetWindowLongA(list, GWL_EXSTYLE) & WS_EX_RIGHT;
}

// The check box square of an item rectangle: one item height wide, at the reading start.
RECT BoxRect(HWND list, const RECT& item) {
    // The box is square, one item height on a side: an item 16 high spanning 0..200 gives a box at
    // 0..16, or at 184..200 when right-to-left.
    int side = item.bottom - item.top;
    RECT box = item;
    if (IsRightToLeft(list))
        box.left = item.right - side;
    else
        box.right = item.left + side;
    return box;
}

LPARAM ItemDataOf(bool checked, bool enabled) {
    // A checked but disabled item has data 3; an unchecked, enabled one has 0.
    return (checked ? CheckListCheckedBit : 0) | (enabled ? 0 : CheckListDisabledBit);
}

LPARAM ItemData(HWND list, int index) {
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, index, 0);
    // An invalid index reads as 0, so it behaves as an unchecked, enabled item.
    return data == LB_ERR ? 0 : data;
}

void Toggle(HWND list, int index) {
    LPARAM data = ItemData(list, index);
    // The data is read before the index test; ItemData turns the LB_ERR from index -1 (no
    // selection) into 0, so the index test still rejects it.
    if (index < 0 || (data & CheckListDisabledBit)) return;
    // XOR flips only the checked bit and leaves the disabled bit as it was.
    SendMessageA(list, LB_SETITEMDATA, index, data ^ CheckListCheckedBit);
    RECT r;
    if (SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
        InvalidateRect(list, &r, FALSE);
    // Sent after the data has changed, so a parent reading the item in its handler sees the new
    // state.
    SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CheckListToggled),
                 reinterpret_cast<LPARAM>(list));
}

int ItemAt(HWND list, LPARAM point) {
    LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, point);
    // A nonzero high word means the point lies outside the client area, and the low word is then
    // only the nearest item.
    if (HIWORD(hit)) return -1; // outside every item
    return LOWORD(hit);
}

LRESULT CALLBACK CheckListProc(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
        // The previous procedure runs first so the clicked item is selected before it is toggled;
        // each press of a double click toggles once.
        LRESULT result = CallPreviousProc(list, HookSlot, msg, wp, lp); // selects the item
        int index = ItemAt(list, lp);
        RECT r;
        if (index >= 0 &&
            SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR) {
            RECT box = BoxRect(list, r);
            // Client coordinates are signed 16-bit values, hence the casts to short.
            POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            // Only a press inside the box square toggles; a press on the text only selects.
            if (PtInRect(&box, p)) Toggle(list, index);
        }
        return result;
    }
    // The space is handled here and never reaches the list box's own character handling.
    if (msg == WM_CHAR && wp == ' ') {
        Toggle(list, static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)));
        return 0;
    }
    // In a dialog, DLGC_WANTCHARS makes the dialog manager deliver WM_CHAR, so the space arrives
    // here.
    if (msg == WM_GETDLGCODE) return CallPreviousProc(list, HookSlot, msg, wp, lp) | DLGC_WANTCHARS;
    return CallPreviousProc(list, HookSlot, msg, wp, lp);
}

} // namespace

void MakeCheckList(HWND list, int itemHeight) {
    // For an LBS_OWNERDRAWFIXED list, the height set through index 0 applies to every item.
    SendMessageA(list, LB_SETITEMHEIGHT, 0, itemHeight);
    SubclassControl(list, HookSlot, CheckListProc);
}

void ClearCheckList(HWND list) {
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

int AddCheckListItem(HWND list, const Text& text, bool checked, bool enabled) {
    LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index < 0) return -1;
    SendMessageA(list, LB_SETITEMDATA, index, ItemDataOf(checked, enabled));
    return static_cast<int>(index);
}

bool IsCheckListItemChecked(HWND list, int index) {
    return ItemData(list, index) & CheckListCheckedBit;
}

void SetCheckListItem(HWND list, int index, bool checked, bool enabled) {
    // Both bits are replaced, so a caller changing only the check must pass the current enabled
    // state as well.
    SendMessageA(list, LB_SETITEMDATA, index, ItemDataOf(checked, enabled));
    RECT r;
    if (SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
        InvalidateRect(list, &r, FALSE);
}

Text CheckListItemText(HWND list, int index) {
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
    if (length < 0) return {};
    // One extra character leaves room for the null that LB_GETTEXT writes, and the resize drops it
    // again.
    Text text(static_cast<size_t>(length) + 1, '\0');
    length = SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return text;
}

void DrawCheckListItem(const DRAWITEMSTRUCT& item, const CheckListTextDrawer& drawText) {
    if (item.itemID == static_cast<UINT>(-1)) return; // an empty list with the focus
    HWND list = item.hwndItem;
    HDC dc = item.hDC;
    const int index = static_cast<int>(item.itemID);
    const LPARAM data = static_cast<LPARAM>(item.itemData);
    // An item draws greyed when its own bit says disabled or when the whole list is disabled.
    const bool enabled = !(data & CheckListDisabledBit) && IsWindowEnabled(list);
    RECT box = BoxRect(list, item.rcItem);
    RECT text = item.rcItem;
    if (IsRightToLeft(list))
        text.right = box.left;
    else
        text.left = box.right;

    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    RECT square = box;
    // The frame is shrunk by 2 pixels on each side, so a 16-pixel box holds a 12-pixel check
    // square.
    InflateRect(&square, -2, -2);
    UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
    if (data & CheckListCheckedBit) state |= DFCS_CHECKED;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &square, DFC_BUTTON, state);

    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(dc, &text, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    // On the selection a greyed item reads as any other; its greyed box says it cannot change.
    COLORREF oldColor = SetTextColor(dc, GetSysColor(selected   ? COLOR_HIGHLIGHTTEXT
                                                     : !enabled ? COLOR_GRAYTEXT
                                                                : COLOR_WINDOWTEXT));
    // Without a drawer the item shows only its box and background.
    if (drawText) drawText(dc, text, index);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    // Drawn last so the focus rectangle lies over the text.
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
}

} // namespace zk
