// The tuner, source and digital-video controls stay out of sight through the real
// capture's open, start, stop and close, and the refresh that open and start run on the
// virtual camera (no tuner, no sources) shows no message.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/capture/camera/capture.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/panel.h"
#include "tests/station/station_fixture.h"

namespace {

using testsupport::FailureRecorder;
using testsupport::pumpUntil;

class TunerHiddenTest : public testsupport::StationFixture {};

// Whatever lies at the middle of Panel2 belongs to Panel1.
bool panel2Covered(TFFoto& w) {
    QWidget* top = w.childAt(w.Panel2->geometry().center());
    return top != nullptr && (top == w.Panel1 || w.Panel1->isAncestorOf(top));
}

void expectOutOfSight(TFFoto& w) {
    EXPECT_TRUE(w.Panel2->isVisible());  // shown, but covered
    EXPECT_TRUE(panel2Covered(w));
    EXPECT_TRUE(w.TunerPanel->isHidden());
    EXPECT_TRUE(w.DVPanel->isHidden());
    EXPECT_TRUE(w.VideoSourceCheckListBox->isHidden());
    EXPECT_TRUE(w.AudioSourceCheckListBox->isHidden());
    for (QWidget* control : std::initializer_list<QWidget*>{w.TVRadioButton, w.Button10, w.Button11, w.DVButton[1],
                                                            w.DVButton[9], w.VideoSourceCheckListBox})
        EXPECT_FALSE(control->isVisible()) << control->objectName().toStdString();
}

// The refresh ran when it disabled the mode buttons again (the virtual camera has no
// tuner) and left both lists empty.
void expectRefreshedWithoutTuner(TFFoto& w) {
    EXPECT_FALSE(w.FInUpdate);
    for (QRadioButton* b : {w.TVRadioButton, w.FMRadioButton, w.AMRadioButton, w.SatelliteRadioButton})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_EQ(w.VideoSourceCheckListBox->Count(), 0);
    EXPECT_EQ(w.AudioSourceCheckListBox->Count(), 0);
}

void enableModeButtons(TFFoto& w) {
    for (QRadioButton* b : {w.TVRadioButton, w.FMRadioButton, w.AMRadioButton, w.SatelliteRadioButton}) b->setEnabled(true);
}

TEST_F(TunerHiddenTest, ControlsStayOutOfSightAndTheRefreshRunsWithoutAMessage) {
    TFFoto& w = createAndShow();  // opens and starts the capture
    ASSERT_TRUE(pumpUntil([&] { return w.VLDSCapture1->Running(); })) << w.VLDSCapture1->lastError().toStdString();
    expectRefreshedWithoutTuner(w);
    expectOutOfSight(w);

    struct Step {
        const char* name;
        QPushButton* button;
        bool refreshes;
    };
    const Step steps[] = {
        {"Detener medio", w.StopButton, false},    {"Cerrar medio", w.CloseButton, false},
        {"Abrir medio", w.OpenButton, true},       {"Iniciar captura", w.StartButton, true},
        {"Detener medio", w.StopButton, false},    {"Iniciar captura", w.StartButton, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        enableModeButtons(w);
        ASSERT_TRUE(s.button->isEnabled());
        s.button->click();
        if (s.refreshes) expectRefreshedWithoutTuner(w);
        expectOutOfSight(w);
    }
    EXPECT_TRUE(w.VLDSCapture1->Running());
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join('\n').toStdString();
}

}  // namespace
