/*
 * Lays the radio buttons out in a grid and keeps one index as the only checked item. The buttons
 * are not auto-exclusive, so setItemIndex alone decides which one is checked. A click goes through
 * setItemIndex, and settingFromCode_ keeps the checks it makes from being taken as clicks.
 * placeButtons runs at construction and at each resize.
 */
#include "platform/ui/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <algorithm>

#include "platform/ui/application.h"

namespace ui {

TRadioGroup::TRadioGroup(QWidget* parent, const QString& caption, const QStringList& items, int columns)
    : QGroupBox(caption, parent), columns_(std::max(1, columns)) {
    auto* group = new QButtonGroup(this);
    group->setExclusive(false);  // so "no item" (-1) can be shown
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setAutoExclusive(false);
        buttons_.push_back(button);
        connect(button, &QRadioButton::clicked, this, [this, i] {
            if (settingFromCode_) return;
            setItemIndex(i);
        });
    }
    placeButtons();
}

void TRadioGroup::setItemIndex(int index) {
    index = std::clamp(index, -1, count() - 1);
    if (index == index_) {
        // A click on the checked item unchecks it, because the buttons toggle on their own;
        // checking it again keeps it on without raising OnClick.
        if (index >= 0) buttons_[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    index_ = index;
    settingFromCode_ = true;
    for (int i = 0; i < count(); ++i) buttons_[static_cast<std::size_t>(i)]->setChecked(i == index_);
    settingFromCode_ = false;
    if (OnClick) OnClick();
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    placeButtons();
}

void TRadioGroup::placeButtons() {
    const QRect area = contentsRect().adjusted(4, 12, -4, -2);
    // Rows round up: 5 items in 2 columns give 3 rows, and the last row holds item 4 alone in
    // column 0.
    const int rows = (count() + columns_ - 1) / columns_;
    if (rows == 0) return;
    const int cellWidth = area.width() / columns_;
    const int cellHeight = area.height() / rows;
    for (int i = 0; i < count(); ++i) {
        const int row = i / columns_;
        const int column = i % columns_;
        buttons_[static_cast<std::size_t>(i)]->setGeometry(area.left() + column * cellWidth, area.top() + row * cellHeight,
                                                          cellWidth, std::max(cellHeight, 17));
    }
}

}  // namespace ui
