// The tuner and source controls: the refresh from the capture, what it sets off, a
// refresh that fails half way, the channel buttons and the source ticks. The capture's
// tuner and source lists talk to fakes here.
#include <gtest/gtest.h>

#include <QListWidgetItem>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "platform/capture/camera/capture.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/radio_group.h"
#include "tests/station/station_fixture.h"
#include "tests/station/tuner_fakes.h"

namespace {

using stationtest::FakeSources;
using stationtest::FakeTuner;
using testsupport::FailureRecorder;
using Sources = std::vector<std::pair<QString, bool>>;
using RadioButtonField = QRadioButton* TFFoto::*;

// Each case gets a fresh window whose capture talks to fakes the fixture keeps as shared pointers,
// so a test can set the tuner's and sources' values and read back what was written to them after
// they are attached.
class TunerControlsTest : public testsupport::StationFixture {
protected:
    // A new window whose capture (closed) talks to the fakes.
    TFFoto& windowWith(const Sources& video, const Sources& audio) {
        // The previous case's window and viewer are dropped before create() makes the next one, so
        // no state or connection carries over between cases.
        window.reset();
        viewer.reset();
        TFFoto& w = create();
        // New fakes for every window, so each case starts with empty logs and only the values it
        // sets.
        tuner = std::make_shared<FakeTuner>();
        videoSources = std::make_shared<FakeSources>(video);
        audioSources = std::make_shared<FakeSources>(audio);
        attach(w);
        return w;
    }
    void attach(TFFoto& w) {
        // Also called again after a fake is swapped for another, to point the capture at the new
        // one.
        w.VLDSCapture1->TVTuner().attach(tuner);
        w.VLDSCapture1->VideoSources().attach(videoSources);
        w.VLDSCapture1->AudioSources().attach(audioSources);
    }
    // The operator toggles item i's tick.
    static void toggle(ui::TCheckListBox* list, int i) {
        QListWidgetItem* item = list->item(i);
        // The tick is flipped on the item itself rather than through the list, so the change
        // arrives as it would from the operator's click.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    std::shared_ptr<FakeTuner> tuner;
    std::shared_ptr<FakeSources> videoSources;
    std::shared_ptr<FakeSources> audioSources;
};

// "name:1|name:0": items and their ticks.
QString listText(const ui::TCheckListBox* list) {
    QStringList items;
    // Composite ticked and S-Video not gives "Composite:1|S-Video:0"; an empty list gives an empty
    // string.
    for (int i = 0; i < list->Count(); ++i) items << list->itemText(i) + (list->Checked(i) ? ":1" : ":0");
    return items.join('|');
}

QString ticks(const ui::TCheckListBox* list) {
    QString text;
    // One character per item, in list order: three items with only the second ticked give "010".
    for (int i = 0; i < list->Count(); ++i) text += list->Checked(i) ? '1' : '0';
    return text;
}

// Enabled, then on, for TV, FM, AM, Satellite: "1100/1000".
QString modeButtons(const TFFoto& w) {
    QString enabled, on;
    // The order fixes each position in the text: "0000/0100" reads as all four disabled with FM
    // on.
    for (QRadioButton* b : {w.TVRadioButton, w.FMRadioButton, w.AMRadioButton, w.SatelliteRadioButton}) {
        enabled += b->isEnabled() ? '1' : '0';
        on += b->isChecked() ? '1' : '0';
    }
    return enabled + '/' + on;
}

// One refresh scenario: the tuner's reported values, the controls' state before, the source lists,
// and what the controls and the tuner's log must show after.
struct RefreshCase {
    const char* name;
    bool available;
    capture::TVLDSTVModes modes;
    capture::TVLDSTVMode mode;
    capture::TVLDSTVInputType input;
    RadioButtonField onBefore;  // null: none on
    int indexBefore;
    Sources video, audio;
    const char* buttonsAfter;  // see modeButtons
    int indexAfter;
    QStringList writes;  // what the refresh wrote to the tuner
};

TEST_F(TunerControlsTest, RefreshLoadsTheControlsAndSetsOffOnlyTheHandlersOfWhatChanged) {
    const Sources two = {{"Composite", true}, {"S-Video", false}};
    const RefreshCase cases[] = {
        {"no tuner: buttons disabled, selections kept, lists refilled", false, {}, capture::tvmTV, capture::tviCable,
         &TFFoto::FMRadioButton, 1, two, {}, "0000/0100", 1, {}},
        {"modes TV and FM only; TV not yet on runs its handler once", true, {capture::tvmTV, capture::tvmFMRadio},
         capture::tvmTV, capture::tviCable, nullptr, -1, two, {{"Line", true}}, "1100/1000", 0, {"setMode 1"}},
        {"tvmCurrent leaves the buttons; the input group's handler writes nothing", true,
         {capture::tvmTV, capture::tvmFMRadio, capture::tvmAMRadio, capture::tvmSatellite}, capture::tvmCurrent,
         capture::tviAntenna, &TFFoto::AMRadioButton, -1, {}, two, "1111/0010", 1, {}},
        {"tviCurrent leaves no item selected", true, {capture::tvmSatellite}, capture::tvmSatellite, capture::tviCurrent,
         &TFFoto::TVRadioButton, 0, two, two, "0001/0001", -1, {"setMode 4"}},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFFoto& w = windowWith(c.video, c.audio);
        // The state before, set while no tuner is attached, so nothing reaches the fake.
        w.VLDSCapture1->TVTuner().attach(nullptr);
        if (c.onBefore) (w.*c.onBefore)->setChecked(true);
        w.InputRadioGroup->setItemIndex(c.indexBefore);
        // The "old" items must be gone after the refresh, which shows the lists are refilled
        // rather than appended to.
        w.VideoSourceCheckListBox->addItem(QStringLiteral("old"), true);
        w.AudioSourceCheckListBox->addItem(QStringLiteral("old"), true);
        tuner->isAvailable = c.available;
        tuner->modes = c.modes;
        tuner->currentMode = c.mode;
        tuner->input = c.input;
        w.VLDSCapture1->TVTuner().attach(tuner);

        w.actualizar_controles();
        // FInUpdate is cleared once a refresh runs through to its end.
        EXPECT_FALSE(w.FInUpdate);
        EXPECT_EQ(modeButtons(w), c.buttonsAfter);
        EXPECT_EQ(w.InputRadioGroup->ItemIndex(), c.indexAfter);
        // Only handlers of controls whose value changed may write: in the second case TV was not
        // on, so its handler writes "setMode 1" once.
        EXPECT_EQ(tuner->log, c.writes);
        QStringList video, audio;
        for (const auto& [name, on] : c.video) video << name + (on ? ":1" : ":0");
        for (const auto& [name, on] : c.audio) audio << name + (on ? ":1" : ":0");
        EXPECT_EQ(listText(w.VideoSourceCheckListBox), video.join('|'));
        EXPECT_EQ(listText(w.AudioSourceCheckListBox), audio.join('|'));

        // A second refresh with the same values sets nothing off.
        w.actualizar_controles();
        // The second refresh finds every control already at its value, so the log must still equal
        // the first refresh's writes.
        EXPECT_EQ(modeButtons(w), c.buttonsAfter);
        EXPECT_EQ(w.InputRadioGroup->ItemIndex(), c.indexAfter);
        EXPECT_EQ(tuner->log, c.writes);
        EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join('\n').toStdString();
    }
}

TEST_F(TunerControlsTest, AFailedRefreshLeavesFInUpdateSetUntilARefreshRunsThrough) {
    struct Case {
        const char* name;
        bool inVideoSources;
        const char* failIn;
    };
    const Case cases[] = {
        {"the tuner fails while read", false, "mode"},
        {"a mode handler set off by the refresh fails", false, "setMode"},
        {"a source fails while read", true, "enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFFoto& w = windowWith({{"Composite", true}, {"S-Video", false}}, {{"Line", true}});
        w.VideoSourceCheckListBox->addItem(QStringLiteral("old"), false);
        w.AudioSourceCheckListBox->addItem(QStringLiteral("old"), false);
        // The fake that throws is reached through its Failing part, whichever of the tuner or the
        // video sources the case names.
        stationtest::Failing& failing = c.inVideoSources ? static_cast<stationtest::Failing&>(*videoSources)
                                                         : static_cast<stationtest::Failing&>(*tuner);
        // failIn names the call on the fake that throws.
        failing.failIn = QString::fromLatin1(c.failIn);

        EXPECT_THROW(w.actualizar_controles(), std::runtime_error);
        EXPECT_TRUE(w.FInUpdate);
        // The audio list keeps its "old:0" item because the refresh threw before refilling it.
        EXPECT_EQ(listText(w.AudioSourceCheckListBox), "old:0");  // not reached

        // While FInUpdate stays set, the input group and the source lists ignore their events.
        tuner->log.clear();
        // Both a new group index and a toggled tick would normally write to the tuner and the
        // audio sources; with FInUpdate still set both logs stay empty.
        w.InputRadioGroup->setItemIndex(1);
        toggle(w.AudioSourceCheckListBox, 0);
        EXPECT_TRUE(tuner->log.isEmpty());
        EXPECT_TRUE(audioSources->log.isEmpty());

        // With the failure cleared, a full refresh must reset FInUpdate and bring the handlers
        // back.
        failing.failIn.clear();
        w.actualizar_controles();
        EXPECT_FALSE(w.FInUpdate);
        tuner->log.clear();
        w.InputRadioGroup->setItemIndex(1);  // the refresh left "Cable" (0)
        // Index 1 of the input group is written to the tuner as input type 2.
        EXPECT_EQ(tuner->log, QStringList({"setInputType 2"}));
        EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join('\n').toStdString();
    }
}

TEST_F(TunerControlsTest, ChannelButtonsStepAndWrapAfterTurningUseCurrentOff) {
    struct Case {
        const char* name;
        bool up;
        int channel, minimum, maximum;
        int expected;
    };
    const Case cases[] = {
        {"> in range", true, 5, 1, 10, 6},
        {"> at the top wraps to the bottom", true, 10, 1, 10, 1},
        {"> above the top wraps to the bottom", true, 12, 1, 10, 1},
        {"> with a negative range", true, -5, -10, -1, -4},
        {"< in range", false, 5, 1, 10, 4},
        {"< at the bottom wraps to the top", false, 1, 1, 10, 10},
        {"< below the bottom wraps to the top", false, -3, 1, 10, 10},
        {"< at a negative bottom", false, -10, -10, -1, -1},
    };
    // No sources are needed: only the channel buttons and the tuner are exercised.
    TFFoto& w = windowWith({}, {});
    capture::TVLDSTVTuner& t = w.VLDSCapture1->TVTuner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.setUseCurrent(true);  // as the capture is created: a channel set would be dropped
        // Channel and range come from the fake; for "> at the top", channel 10 in 1..10 is written
        // as setChannel 1.
        tuner->currentChannel = c.channel;
        tuner->minimum = c.minimum;
        tuner->maximum = c.maximum;
        tuner->log.clear();
        (c.up ? w.Button11 : w.Button10)->click();
        // The click turns UseCurrent off before writing, so the channel set is not dropped and
        // reaches the log.
        EXPECT_FALSE(t.UseCurrent());
        EXPECT_EQ(tuner->log, QStringList({QStringLiteral("setChannel %1").arg(c.expected)}));
    }
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join('\n').toStdString();
}

TEST_F(TunerControlsTest, ATickSwitchesTheSelectedSourceAndTheTicksShowWhatTheCaptureReports) {
    struct Case {
        const char* name;
        bool audio;
        Sources atEvent;  // the sources when the tick comes; empty: those of the refresh
        int item;
        const char* ticksAfter;
        QStringList writes;
    };
    // Composite starts ticked, so it is the current source the cases switch away from or try to
    // turn off.
    const Sources three = {{"Composite", true}, {"S-Video", false}, {"Television", false}};
    const Case cases[] = {
        {"turning one on turns the current one off", false, {}, 1, "010", {"on 1"}},
        {"turning the current one off is refused and its tick comes back", false, {}, 0, "100", {"off 0"}},
        {"a selected index beyond the sources changes no source", false, {{"Only", false}}, 2, "001", {}},
        {"the audio list switches the audio sources", true, {}, 1, "010", {"on 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFFoto& w = windowWith(three, three);
        // The refresh fills both lists from the three fake sources before any tick.
        w.actualizar_controles();
        // A reference to the fixture's pointer, so assigning it below replaces the fake that
        // attach() hands to the capture.
        auto& sources = c.audio ? audioSources : videoSources;
        ui::TCheckListBox* list = c.audio ? w.AudioSourceCheckListBox : w.VideoSourceCheckListBox;
        if (!c.atEvent.empty()) {
            // The capture now reports one source while the list still shows three, so ticking item
            // 2 points beyond what the capture has.
            sources = std::make_shared<FakeSources>(c.atEvent);
            attach(w);  // the list still shows the three of the refresh
        }
        toggle(list, c.item);
        // The toggled item becomes the selected one even when the switch is refused or changes no
        // source.
        EXPECT_EQ(list->ItemIndex(), c.item);
        EXPECT_EQ(ticks(list), c.ticksAfter);
        EXPECT_EQ(sources->log, c.writes);
        // A tick in one list must reach only its own kind of sources.
        EXPECT_TRUE((c.audio ? videoSources : audioSources)->log.isEmpty());
    }
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join('\n').toStdString();
}

}  // namespace
