#pragma once
// A radio group: a captioned box of radio items in columns, with an item index.
// Setting a new index turns that item on and raises OnClick; setting the index it
// already has raises nothing. A click by the operator raises OnClick too.
// Main thread only.

#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <vector>

class QRadioButton;

namespace ui {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(QWidget* parent, const QString& caption, const QStringList& items, int columns);

    int ItemIndex() const { return index_; }
    // Limited to -1 .. items - 1.
    void setItemIndex(int index);
    int count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

    std::function<void()> OnClick;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void placeButtons();
    std::vector<QRadioButton*> buttons_;
    int columns_;
    int index_ = -1;
    bool settingFromCode_ = false;
};

}  // namespace ui
