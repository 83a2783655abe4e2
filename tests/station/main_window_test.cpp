// The main window as the operator finds it: layout, docking, hidden controls, device
// lists and the start-up sequence, with the real window and the virtual camera.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/capture/capture.h"
#include "platform/capture/image_display.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/image_control.h"
#include "platform/ui/led.h"
#include "platform/ui/panel.h"
#include "platform/ui/splitter.h"
#include "platform/ui/timer.h"
#include "tests/station/station_fixture.h"

namespace {

using MainWindow = testsupport::StationFixture;

TEST_F(MainWindow, HasItsDesignLayoutAndTexts) {
    TFFoto& w = create();
    w.resize(1008, 729);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Captura de eventos del lector de código de barras"));
    EXPECT_EQ(w.Panel1->geometry(), QRect(0, 0, 1008, 729));
    EXPECT_EQ(w.PanelFotos->geometry(), QRect(0, 339, 1008, 390));
    EXPECT_EQ(w.Splitter1->geometry(), QRect(0, 336, 1008, 3));
    EXPECT_EQ(w.Panel4->geometry(), QRect(0, 0, 1008, 336));
    EXPECT_EQ(w.Panel3->geometry(), QRect(0, 0, 479, 336));
    EXPECT_EQ(w.VLDSImageDisplay1->geometry(), QRect(479, 0, 529, 336));
    EXPECT_EQ(w.edObra->geometry(), QRect(64, 11, 172, 21));
    EXPECT_EQ(w.SnapshotButton->geometry(), QRect(293, 251, 58, 25));
    EXPECT_EQ(w.edPuerto->text(), QStringLiteral("6000"));
    EXPECT_EQ(w.lTCP->text(), QStringLiteral("Escucha"));
    EXPECT_EQ(w.ltiempo->text(), QStringLiteral("0"));
    EXPECT_EQ(w.OpenButton->text(), QStringLiteral("Abrir medio"));
    EXPECT_EQ(w.StartButton->text(), QStringLiteral("Iniciar captura"));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Source:"));
    // The live display stretches without keeping proportions.
    EXPECT_TRUE(w.VLDSImageDisplay1->Stretch());
    EXPECT_FALSE(w.VLDSImageDisplay1->Proportional());
    // Twelve thumbnails, each with a placeholder of its own.
    for (int i = 1; i <= 12; ++i) {
        const ui::TPicture& p = w.Image[static_cast<std::size_t>(i)]->Picture();
        EXPECT_EQ(p.width(), 640) << i;
        EXPECT_EQ(p.height(), 480) << i;
        if (i > 1) {
            EXPECT_NE(p.image(), w.Image[static_cast<std::size_t>(i - 1)]->Picture().image()) << i;
        }
    }
    // Timers at creation: the frame gate runs, the others do not.
    EXPECT_FALSE(w.Timer1->enabled());
    EXPECT_TRUE(w.Timer2->enabled());
    EXPECT_EQ(w.Timer2->interval(), 50);
    EXPECT_FALSE(w.Timer3->enabled());
    EXPECT_EQ(w.Timer3->interval(), 1000);
}

TEST_F(MainWindow, ResizingMovesOnlyTheDisplayAndThumbnailPanel) {
    TFFoto& w = createAndShow();
    w.resize(1008, 729);
    testsupport::pumpFor(std::chrono::milliseconds(20));
    w.resize(1200, 729);
    EXPECT_EQ(w.Panel3->width(), 479);
    EXPECT_EQ(w.VLDSImageDisplay1->width(), 1200 - 479);
    EXPECT_EQ(w.PanelFotos->width(), 1200);
    EXPECT_EQ(w.PanelFotos->height(), 390);
    w.resize(1008, 800);
    EXPECT_EQ(w.PanelFotos->height(), 390) << "the thumbnail panel keeps its height";
    EXPECT_EQ(w.Panel4->height(), 800 - 390 - 3);
    EXPECT_EQ(w.Panel3->height(), w.Panel4->height());

    // The outer size never goes below 652 x 467.
    w.resize(100, 100);
    EXPECT_GE(w.frameGeometry().width(), 652);
    EXPECT_GE(w.frameGeometry().height(), 467);
}

TEST_F(MainWindow, DraggingTheSplitterTradesHeightBetweenPanel4AndThumbnails) {
    TFFoto& w = createAndShow();
    w.resize(1008, 729);
    w.Splitter1->dragTo(476);
    EXPECT_EQ(w.Splitter1->Top(), 476);
    EXPECT_EQ(w.Panel4->height(), 476);
    EXPECT_EQ(w.PanelFotos->height(), 729 - 476 - 3);
    EXPECT_EQ(w.PanelFotos->y(), 479);
    // The thumbnails follow the new panel height: two rows of (H div 2).
    EXPECT_EQ(w.Image[1]->height(), w.PanelFotos->height() / 2);
    EXPECT_EQ(w.Image[7]->y(), w.PanelFotos->height() / 2);
}

TEST_F(MainWindow, CoveredAndHiddenControlsAreNeverSeen) {
    TFFoto& w = createAndShow();
    ASSERT_TRUE(waitForStoredFrames(2));
    EXPECT_FALSE(w.VideoSourceCheckListBox->isVisible());
    EXPECT_FALSE(w.AudioSourceCheckListBox->isVisible());
    EXPECT_FALSE(w.TunerPanel->isVisible());
    EXPECT_FALSE(w.DVPanel->isVisible());
    EXPECT_TRUE(w.Label3->isVisible()) << "the labels beside the hidden lists stay shown";
    // Panel2 lies beneath Panel1, which fills the window and is above it.
    EXPECT_TRUE(w.Panel1->geometry().contains(w.Panel2->geometry()));
    const QObjectList& children = w.children();
    EXPECT_LT(children.indexOf(w.Panel2), children.indexOf(w.Panel1));
}

TEST_F(MainWindow, StartUpOpensStartsAndArmsTheGate) {
    TFFoto& w = createAndShow();
    EXPECT_EQ(w.VideoDeviceComboBox->currentText(), QStringLiteral("Lumbrano Virtual Camera"));
    EXPECT_EQ(w.AudioDeviceComboBox->itemText(w.AudioDeviceComboBox->count() - 1), QStringLiteral("Share Video Device"));
    EXPECT_EQ(w.AudioDeviceComboBox->currentIndex(), 0);
    EXPECT_FALSE(w.OpenButton->isEnabled());
    EXPECT_FALSE(w.StartButton->isEnabled());
    EXPECT_TRUE(w.StopButton->isEnabled());
    EXPECT_TRUE(w.CloseButton->isEnabled());
    EXPECT_TRUE(w.SnapshotButton->isEnabled());
    EXPECT_TRUE(w.Timer3->enabled()) << "the start-up snapshot starts the event timer";
    EXPECT_TRUE(w.VLDSCapture1->Running());
    EXPECT_EQ(w.secuencia, 0);
    EXPECT_FALSE(w.lREd->value()) << "no settings file: the listener stays off";
    ASSERT_TRUE(waitForStoredFrames(3));
    EXPECT_GT(w.VLDSImageDisplay1->framesShown(), 0u);
    // One second after start-up the event timer's tick finds the box empty and stops itself.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !w.Timer3->enabled(); }));
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty()) << testsupport::FailureRecorder::messages().join('\n').toStdString();
}

TEST_F(MainWindow, WithoutAnyCameraStartUpStillRunsQuietly) {
    qputenv("LUMBRANO_VCAM_COUNT", "0");
    TFFoto& w = createAndShow();
    qunsetenv("LUMBRANO_VCAM_COUNT");
    EXPECT_EQ(w.VideoDeviceComboBox->count(), 0);
    EXPECT_EQ(w.VideoDeviceComboBox->currentIndex(), -1);
    EXPECT_EQ(w.AudioDeviceComboBox->currentText(), QStringLiteral("Share Video Device"));
    // Open and start ran and the buttons changed as after a success, but nothing runs.
    EXPECT_FALSE(w.OpenButton->isEnabled());
    EXPECT_FALSE(w.StartButton->isEnabled());
    EXPECT_TRUE(w.StopButton->isEnabled());
    EXPECT_TRUE(w.SnapshotButton->isEnabled());
    EXPECT_FALSE(w.VLDSCapture1->Running());
    testsupport::pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(w.indice_foto, 0);
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty());
}

}  // namespace

namespace {

// The capture buttons' states after each handler, with the virtual camera.
TEST_F(MainWindow, CaptureButtonsFollowTheCapture) {
    TFFoto& w = createAndShow();
    ASSERT_TRUE(waitForStoredFrames(1));
    struct Expected {
        const char* after;
        bool open, start, stop, close, snapshot, dvGroup, running, opened;
    };
    auto check = [&](const Expected& e) {
        EXPECT_EQ(w.OpenButton->isEnabled(), e.open) << e.after;
        EXPECT_EQ(w.StartButton->isEnabled(), e.start) << e.after;
        EXPECT_EQ(w.StopButton->isEnabled(), e.stop) << e.after;
        EXPECT_EQ(w.CloseButton->isEnabled(), e.close) << e.after;
        EXPECT_EQ(w.SnapshotButton->isEnabled(), e.snapshot) << e.after;
        EXPECT_EQ(w.DVGroupBox->isEnabled(), e.dvGroup) << e.after;
        EXPECT_EQ(w.VLDSCapture1->Running(), e.running) << e.after;
        EXPECT_EQ(w.VLDSCapture1->Opened(), e.opened) << e.after;
        EXPECT_FALSE(w.TunerPanel->isVisible()) << e.after;
        EXPECT_FALSE(w.DVPanel->isVisible()) << e.after;
    };
    check({"start-up", false, false, true, true, true, true, true, true});
    w.StopButton->click();
    check({"stop", false, true, false, true, false, false, false, true});
    w.StartButton->click();
    check({"start again", false, false, true, true, true, false, true, true});
    ASSERT_TRUE(waitForStoredFrames(1)) << "the same device starts again";
    w.CloseButton->click();
    check({"close", true, true, false, false, false, false, false, false});
    EXPECT_EQ(w.VideoSourceCheckListBox->count(), 0);
    EXPECT_EQ(w.AudioSourceCheckListBox->count(), 0);
    w.OpenButton->click();
    check({"open", false, true, false, true, false, false, false, true});
    w.StartButton->click();
    check({"start from open", false, false, true, true, true, false, true, true});
    w.CloseButton->click();
    w.StartButton->click();
    check({"start from closed", false, false, true, true, true, false, true, true});
    ASSERT_TRUE(waitForStoredFrames(1));
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty());
}

}  // namespace
