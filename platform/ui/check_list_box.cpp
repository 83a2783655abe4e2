/*
 * Wraps QListWidget as a check list whose fromCode_ flag separates ticks set by code from ticks
 * set by the operator.
 */
#include "platform/ui/check_list_box.h"

#include "platform/ui/application.h"

namespace ui {

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Clear, addItem and setChecked all run with fromCode_ set, so only the operator's changes
        // get past here.
        if (fromCode_) return;
        // Selecting the item first lets OnClickCheck read which item was toggled through
        // ItemIndex().
        setCurrentItem(item);
        if (OnClickCheck) Application::guard(OnClickCheck);
    });
}

void TCheckListBox::Clear() {
    fromCode_ = true;
    clear();
    fromCode_ = false;
}

void TCheckListBox::addItem(const QString& text, bool checked) {
    fromCode_ = true;
    auto* item = new QListWidgetItem(text, this);  // owned by the list
    // setFlags and setCheckState both change an item that is already in the list, so either can
    // emit itemChanged.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    fromCode_ = false;
}

bool TCheckListBox::Checked(int index) const {
    const QListWidgetItem* it = item(index);
    return it != nullptr && it->checkState() == Qt::Checked;
}

void TCheckListBox::setChecked(int index, bool checked) {
    QListWidgetItem* it = item(index);
    if (it == nullptr) return;
    fromCode_ = true;
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    fromCode_ = false;
}

QString TCheckListBox::itemText(int index) const {
    const QListWidgetItem* it = item(index);
    return it != nullptr ? it->text() : QString();
}

}  // namespace ui
