#pragma once
// A check list: items with tick boxes. OnClickCheck is raised only when the operator
// toggles a tick (mouse or space bar), with that item selected; emptying the list,
// adding items and setting ticks from code raise nothing. Main thread only.

#include <QListWidget>
#include <functional>

namespace ui {

class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent);

    void Clear();
    void addItem(const QString& text, bool checked);
    int Count() const { return count(); }
    bool Checked(int index) const;
    void setChecked(int index, bool checked);
    int ItemIndex() const { return currentRow(); }
    QString itemText(int index) const;

    std::function<void()> OnClickCheck;

private:
    bool fromCode_ = false;
};

}  // namespace ui
