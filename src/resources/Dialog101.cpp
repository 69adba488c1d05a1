#include "resources/Dialog101.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include "resources/Controls.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"

namespace {

enum class Kind { Group, Button, Check, Label, Edit, Spin, List, Slider };

enum Style : unsigned {
    None = 0,
    Hidden = 1u << 0,
    Right = 1u << 1,    // right-aligned text
    Sunken = 1u << 2,   // value label with a frame
    Disabled = 1u << 3,
};

struct Control {
    Kind kind;
    int id;
    const char* text;
    int x, y, w, h;
    unsigned style;
};

// The form at its smallest size (630 pixels wide); when the view grows, the
// list, the trace and the wide controls take the room (view/FormLayout.cpp).
constexpr Control kDialog101[] = {
    // Table of contents
    {Kind::Group, IDC_GROUP_TOC, "Table Of Content", 5, 0, 620, 140, None},
    {Kind::Button, IDC_BUTTON_READ_TOC, "F2\nRead\nTOC", 12, 18, 56, 114, None},
    {Kind::List, IDC_LIST_TOC, "", 74, 18, 546, 88, None},
    {Kind::Button, IDC_BUTTON_SELECT_ALL, "Select &All tracks", 74, 110, 120, 22, Disabled},
    {Kind::Button, IDC_BUTTON_EDIT_CD_INFO, "&Edit CD Info", 198, 110, 100, 22, Disabled},

    // Record selection
    {Kind::Group, IDC_GROUP_RECORD_SELECTION, "Record Selection", 5, 144, 290, 124, None},
    {Kind::Label, IDC_STATIC, "Min", 48, 158, 34, 14, None},
    {Kind::Label, IDC_STATIC, "Sec", 100, 158, 34, 14, None},
    {Kind::Label, IDC_STATIC, "Frame", 152, 158, 40, 14, None},
    {Kind::Label, IDC_STATIC, "Block", 204, 158, 50, 14, None},
    {Kind::Label, IDC_STATIC, "Start", 12, 177, 34, 14, None},
    {Kind::Edit, IDC_EDIT_START_MIN, "0", 48, 174, 34, 20, None},
    {Kind::Spin, IDC_SPIN_START_MIN, "", 82, 174, 14, 20, None},
    {Kind::Edit, IDC_EDIT_START_SEC, "0", 100, 174, 34, 20, None},
    {Kind::Spin, IDC_SPIN_START_SEC, "", 134, 174, 14, 20, None},
    {Kind::Edit, IDC_EDIT_START_FRAME, "0", 152, 174, 34, 20, None},
    {Kind::Spin, IDC_SPIN_START_FRAME, "", 186, 174, 14, 20, None},
    {Kind::Edit, IDC_EDIT_START_BLOCK, "0", 204, 174, 56, 20, None},
    {Kind::Spin, IDC_SPIN_START_BLOCK, "", 260, 174, 14, 20, None},
    {Kind::Label, IDC_STATIC, "End", 12, 201, 34, 14, None},
    {Kind::Edit, IDC_EDIT_END_MIN, "0", 48, 198, 34, 20, None},
    {Kind::Spin, IDC_SPIN_END_MIN, "", 82, 198, 14, 20, None},
    {Kind::Edit, IDC_EDIT_END_SEC, "0", 100, 198, 34, 20, None},
    {Kind::Spin, IDC_SPIN_END_SEC, "", 134, 198, 14, 20, None},
    {Kind::Edit, IDC_EDIT_END_FRAME, "0", 152, 198, 34, 20, None},
    {Kind::Spin, IDC_SPIN_END_FRAME, "", 186, 198, 14, 20, None},
    {Kind::Edit, IDC_EDIT_END_BLOCK, "0", 204, 198, 56, 20, None},
    {Kind::Spin, IDC_SPIN_END_BLOCK, "", 260, 198, 14, 20, None},
    {Kind::Label, IDC_STATIC, "Length", 12, 224, 42, 14, None},
    {Kind::Label, IDC_STATIC_SEL_LENGTH, "", 56, 224, 64, 14, None},
    {Kind::Label, IDC_STATIC_SEL_SIZE, "", 122, 224, 166, 14, None},
    {Kind::Button, IDC_BUTTON_SET_START, "F9 Set Start", 10, 240, 84, 22, None},
    {Kind::Button, IDC_BUTTON_SET_END, "F10 Set End", 98, 240, 84, 22, None},
    {Kind::Button, IDC_BUTTON_RESET_SELECTION, "&Reset Selection", 186, 240, 102, 22, None},
    {Kind::Button, IDC_BUTTON_SAVE, "Save", 200, 156, 40, 16, Hidden},
    {Kind::Button, IDC_BUTTON_LOAD, "Load", 244, 156, 40, 16, Hidden},

    // Record and playback
    {Kind::Button, IDC_BUTTON_RECORD, "F12 Record", 302, 150, 104, 26, None},
    {Kind::Button, IDC_BUTTON_STOP_PAUSE, "F6 Stop/ Pause", 410, 150, 108, 26, None},
    {Kind::Check, IDC_CHECK_LOOP, "Play &Loop", 524, 150, 100, 26, None},
    {Kind::Button, IDC_BUTTON_PREV, "F3 Prev", 302, 180, 104, 24, None},
    {Kind::Button, IDC_BUTTON_PLAY, "F4 Play", 410, 180, 108, 24, None},
    {Kind::Button, IDC_BUTTON_NEXT, "F5 Next", 522, 180, 102, 24, None},
    {Kind::Button, IDC_BUTTON_PLAY_START, "F7 Play Start", 302, 210, 150, 24, None},
    {Kind::Slider, IDC_SLIDER_FIRST_BLOCKS, "", 456, 210, 168, 24, None},
    {Kind::Button, IDC_BUTTON_PLAY_END, "F8 Play End", 302, 240, 150, 24, None},
    {Kind::Slider, IDC_SLIDER_LAST_BLOCKS, "", 456, 240, 168, 24, None},
    {Kind::Check, IDC_CHECK_SPECIAL_RECORD, "Special Record", 5, 270, 110, 16, Hidden},

    // Position
    {Kind::Label, IDC_STATIC_GRADUATION, "", 320, 270, 298, 14, Right},
    {Kind::Slider, IDC_SLIDER_POSITION, "", 0, 284, 630, 26, None},
    {Kind::Label, IDC_STATIC, "Time", 8, 312, 30, 16, None},
    {Kind::Label, IDC_STATIC_TIME, "", 40, 312, 70, 16, Sunken},
    {Kind::Label, IDC_STATIC, "Block", 118, 312, 34, 16, None},
    {Kind::Label, IDC_STATIC_BLOCK, "", 154, 312, 60, 16, Sunken},
    {Kind::Label, IDC_STATIC_TRACK_INDEX, "", 222, 312, 150, 16, None},
    {Kind::Label, IDC_STATIC_NEW_POSITION, "", 380, 312, 240, 16, None},
};

QWidget* Make(const Control& c, QWidget* form)
{
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
    case Kind::Group:
        return new QGroupBox(text, form);
    case Kind::Button:
        return new QPushButton(text, form);
    case Kind::Check:
        return new QCheckBox(text, form);
    case Kind::Label: {
        auto* l = new QLabel(text, form);
        l->setTextFormat(Qt::PlainText);
        if (c.style & Right)
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (c.style & Sunken)
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return l;
    }
    case Kind::Edit: {
        auto* e = new QLineEdit(text, form);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        e->setAlignment(Qt::AlignRight);
        return e;
    }
    case Kind::Spin:
        return new CSpinButton(form);
    case Kind::List: {
        auto* l = new QTreeWidget(form);
        l->setRootIsDecorated(false);
        l->setItemsExpandable(false);
        l->setUniformRowHeights(true);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setSelectionBehavior(QAbstractItemView::SelectRows);
        l->setAllColumnsShowFocus(true);
        l->header()->setSectionsClickable(false);
        l->header()->setSectionsMovable(false);
        l->header()->setStretchLastSection(false);
        return l;
    }
    case Kind::Slider:
        return new CSelSlider(form);
    }
    return nullptr;
}

} // namespace

void CreateDialog101(QWidget* form)
{
    QFont font = form->font();
    font.setPointSize(8);
    form->setFont(font);
    for (const Control& c : kDialog101) {
        QWidget* w = Make(c, form);
        SetCtrlId(w, c.id);
        w->setGeometry(c.x, c.y, c.w, c.h);
        w->setProperty(kTemplateRectProperty, QRect(c.x, c.y, c.w, c.h));
        if (c.style & Hidden)
            w->hide();
        if (c.style & Disabled)
            w->setEnabled(false);
    }
    // The group boxes lie behind the controls they frame.
    for (int id : {IDC_GROUP_TOC, IDC_GROUP_RECORD_SELECTION})
        if (QWidget* g = GetDlgItem(form, id))
            g->lower();
}
