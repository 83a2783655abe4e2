// The main window as the operator finds it: layout, docking, hidden controls, device
// lists and the start-up sequence, with the real window and the virtual camera.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>
#include <vector>

#include "platform/capture/camera/capture.h"
#include "platform/capture/camera/image_display.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/image_control.h"
#include "platform/ui/led.h"
#include "platform/ui/panel.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/splitter.h"
#include "platform/ui/timer.h"
#include "tests/station/station_fixture.h"

namespace {

using MainWindow = testsupport::StationFixture;

TEST_F(MainWindow, HasItsDesignLayoutAndTexts) {
    TFFoto& w = create();
    // Resize to the design size first so every rectangle below is predictable: 336 for Panel4,
    // plus 3 for Splitter1, plus 390 for PanelFotos makes 729, and 479 for Panel3 plus 529 for the
    // display makes 1008.
    w.resize(1008, 729);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Captura de eventos del lector de código de barras"));
    EXPECT_EQ(w.Panel1->geometry(), QRect(0, 0, 1008, 729));
    EXPECT_EQ(w.PanelFotos->geometry(), QRect(0, 339, 1008, 390));
    EXPECT_EQ(w.Splitter1->geometry(), QRect(0, 336, 1008, 3));
    EXPECT_EQ(w.Panel4->geometry(), QRect(0, 0, 1008, 336));
    EXPECT_EQ(w.Panel3->geometry(), QRect(0, 0, 479, 336));
    EXPECT_EQ(w.VLDSImageDisplay1->geometry(), QRect(479, 0, 529, 336));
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
        // The thumbnails are indexed from 1 to 12, so index 0 is never looked at; every picture
        // must measure 640 by 480.
        const ui::TPicture& p = w.Image[static_cast<std::size_t>(i)]->Picture();
        EXPECT_EQ(p.width(), 640) << i;
        EXPECT_EQ(p.height(), 480) << i;
        if (i > 1) {
            // Only neighbouring thumbnails are compared, so this proves that each image differs
            // from the one just before it, not that all twelve are distinct.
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

// The text a control shows: a label's, a button's or edit box's text, a box's title.
std::optional<QString> captionOf(const QWidget* control) {
    // The order of the casts matters only in that each type is tried once: QAbstractButton covers
    // push buttons, check boxes and radio buttons alike. Combo boxes, check list boxes, LEDs and
    // panels fall through to nullopt, which is what rows with an empty caption expect.
    if (const auto* l = qobject_cast<const QLabel*>(control)) return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(control)) return b->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(control)) return e->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(control)) return g->title();
    return std::nullopt;
}

// Every control on Panel3 and Panel2 at creation, as designed: placement (a size of
// -1: the design gives only the position), text, enabled, ticked, shown, and whether
// it takes the focus.
TEST_F(MainWindow, EveryControlOfPanel3AndPanel2AsDesigned) {
    TFFoto& w = create();
    // The sentinel works because QRect keeps a given width or height of -1, so x(), width() and
    // height() return -1 exactly where the table leaves a value open.
    constexpr int kAny = -1;
    // One row per control, with its parent compared exactly, so moving a control to another panel
    // or box fails even when its coordinates stay the same.
    struct Row {
        const char* name;
        const QWidget* control;
        const QWidget* parent;
        QRect placement;
        std::optional<QString> caption;  // none: the control shows no text of its own
        bool enabled;
        std::optional<bool> ticked;      // check boxes and radio buttons only
        bool shown;
        bool takesFocus;
    };
    const QWidget* p3 = w.Panel3;
    const QWidget* p2 = w.Panel2;
    const QWidget* tv = w.TunerPanel;
    const QWidget* mode = w.GroupBox1;
    const QWidget* dv = w.DVPanel;
    // A line edit always yields a caption, so edObra's row holds this default QString rather than
    // nullopt, while the combo boxes hold nullopt.
    const QString none;
    std::vector<Row> rows = {
        // Panel3, top to bottom.
        {"Label5", w.Label5, p3, {14, 14, kAny, kAny}, QStringLiteral("Código:"), true, {}, true, false},
        {"edObra", w.edObra, p3, {64, 11, 172, 21}, none, true, {}, true, true},
        {"Button12", w.Button12, p3, {282, 11, 84, 20}, QStringLiteral("Tomar video"), true, {}, true, true},
        {"btDetener", w.btDetener, p3, {371, 11, 91, 20}, QStringLiteral("Detener"), true, {}, true, true},
        {"Label6", w.Label6, p3, {14, 39, kAny, kAny}, QStringLiteral("Puerto:"), true, {}, true, false},
        {"edPuerto", w.edPuerto, p3, {64, 36, 89, 21}, QStringLiteral("6000"), true, {}, true, true},
        {"btabrirTCP", w.btabrirTCP, p3, {158, 36, 77, 21}, QStringLiteral("Abrir TCP"), true, {}, true, true},
        {"lREd", w.lREd, p3, {241, 40, 20, 20}, {}, true, {}, true, false},
        {"ladia", w.ladia, p3, {296, 39, kAny, kAny}, QStringLiteral("0"), true, {}, true, false},
        {"lTCP", w.lTCP, p3, {64, 62, kAny, kAny}, QStringLiteral("Escucha"), true, {}, true, false},
        {"Label1", w.Label1, p3, {10, 91, kAny, kAny}, QStringLiteral("Video :"), true, {}, true, false},
        {"VideoDeviceComboBox", w.VideoDeviceComboBox, p3, {63, 88, 172, 21}, {}, true, {}, true, true},
        {"Label2", w.Label2, p3, {243, 91, kAny, kAny}, QStringLiteral("Audio :"), true, {}, true, false},
        {"AudioDeviceComboBox", w.AudioDeviceComboBox, p3, {282, 88, 173, 21}, {}, true, {}, true, true},
        {"Label3", w.Label3, p3, {10, 114, kAny, kAny}, QStringLiteral("Source:"), true, {}, true, false},
        {"Label4", w.Label4, p3, {241, 114, kAny, kAny}, QStringLiteral("Source:"), true, {}, true, false},
        {"ckpv", w.ckpv, p3, {64, 154, 97, 17}, QStringLiteral("Paneles visibles"), true, true, true, true},
        {"OpenButton", w.OpenButton, p3, {286, 162, 83, 25}, QStringLiteral("Abrir medio"), true, {}, true, true},
        {"StartButton", w.StartButton, p3, {374, 162, 81, 25}, QStringLiteral("Iniciar captura"), true, {}, true, true},
        {"ILLed1", w.ILLed1, p3, {14, 170, 20, 20}, {}, true, {}, true, false},
        {"Label7", w.Label7, p3, {64, 177, kAny, kAny}, QStringLiteral("Tiempo entre fotos (ms.):"), true, {}, true, false},
        {"ltiempo", w.ltiempo, p3, {191, 177, kAny, kAny}, QStringLiteral("0"), true, {}, true, false},
        {"CloseButton", w.CloseButton, p3, {286, 194, 83, 25}, QStringLiteral("Cerrar medio"), false, {}, true, true},
        {"StopButton", w.StopButton, p3, {374, 194, 81, 25}, QStringLiteral("Detener medio"), false, {}, true, true},
        {"SnapshotButton", w.SnapshotButton, p3, {293, 251, 58, 25}, QStringLiteral("Tomar foto"), false, {}, true, true},
        {"RecordCheckBox", w.RecordCheckBox, p3, {360, 254, 92, 17}, QStringLiteral("Grabar video"), true, false, true, true},
        {"VideoSourceCheckListBox", w.VideoSourceCheckListBox, p3, {63, 114, 172, 34}, {}, true, {}, false, true},
        {"AudioSourceCheckListBox", w.AudioSourceCheckListBox, p3, {282, 114, 173, 35}, {}, true, {}, false, true},
        // Panel2 and the tuner and digital-video boxes on it.
        {"StretchCheckBox", w.StretchCheckBox, p2, {9, 74, 70, 17}, QStringLiteral("Ajustado"), true, true, true, true},
        {"ProportionalCheckBox", w.ProportionalCheckBox, p2, {74, 74, 79, 17}, QStringLiteral("Proporcional"), true, true, true, true},
        {"TunerGroupBox", w.TunerGroupBox, p2, {6, 128, 159, 217}, QStringLiteral(" Sintonizador de TV  "), true, {}, true, false},
        {"TunerPanel", w.TunerPanel, w.TunerGroupBox, {kAny, kAny, kAny, kAny}, {}, true, {}, false, false},
        {"TVSignalLabel", w.TVSignalLabel, tv, {8, 8, kAny, kAny}, QStringLiteral("Nivel de señal"), true, {}, true, false},
        {"TVVideoFqLabel", w.TVVideoFqLabel, tv, {8, 24, kAny, kAny}, QStringLiteral("Video"), true, {}, true, false},
        {"TVAudioFqLabel", w.TVAudioFqLabel, tv, {8, 40, kAny, kAny}, QStringLiteral("Audio"), true, {}, true, false},
        {"Button10", w.Button10, tv, {8, 58, 25, 25}, QStringLiteral("<"), true, {}, true, true},
        {"TVChannelLabel", w.TVChannelLabel, tv, {40, 64, 69, kAny}, QStringLiteral("Canal"), true, {}, true, false},
        {"Button11", w.Button11, tv, {116, 58, 27, 25}, QStringLiteral(">"), true, {}, true, true},
        {"InputRadioGroup", w.InputRadioGroup, tv, {8, 88, 137, 41}, QStringLiteral("Tipo de entrada"), true, {}, true, false},
        {"GroupBox1", w.GroupBox1, tv, {8, 136, 137, 57}, QStringLiteral(" Mode "), true, {}, true, false},
        {"TVRadioButton", w.TVRadioButton, mode, {6, 16, 41, 17}, QStringLiteral("TV"), true, false, true, true},
        {"FMRadioButton", w.FMRadioButton, mode, {64, 16, 69, 17}, QStringLiteral("FM Radio"), true, false, true, true},
        {"SatelliteRadioButton", w.SatelliteRadioButton, mode, {6, 36, 57, 17}, QStringLiteral("Satellite"), true, false, true, true},
        {"AMRadioButton", w.AMRadioButton, mode, {64, 35, 68, 17}, QStringLiteral("AM Radio"), true, false, true, true},
        {"DVGroupBox", w.DVGroupBox, p2, {6, 345, 159, 158}, QStringLiteral("Video digital"), true, {}, true, false},
        {"DVPanel", w.DVPanel, w.DVGroupBox, {kAny, kAny, kAny, kAny}, {}, true, {}, false, false},
        {"TimeLabel", w.TimeLabel, dv, {8, 8, kAny, kAny}, QStringLiteral("Tiempo"), true, {}, true, false},
        {"DVModeLabel", w.DVModeLabel, dv, {8, 24, kAny, kAny}, QStringLiteral("Modelo DV"), true, {}, true, false},
    };
    // Entry 0 is a placeholder so that n from 1 to 9 indexes both arrays and DVButton directly.
    const char* dvNames[] = {"", "Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8", "Button9"};
    const QString dvCaptions[] = {{}, QStringLiteral("Play"), QStringLiteral("Stop"), QStringLiteral("Pausa"),
                                  QStringLiteral("<<"), QStringLiteral(">>"), QStringLiteral("Resume"),
                                  QStringLiteral("< Paso"), QStringLiteral("Paso >"), QStringLiteral("Eject")};
    for (int n = 1; n <= 9; ++n) {
        // Three rows (tops 44, 76, 108) of three (lefts 8, 56, 104), numbered row by row.
        const QRect placement(QList<int>{8, 56, 104}[(n - 1) % 3], QList<int>{44, 76, 108}[(n - 1) / 3], 43, 25);
        // Each digital-video button is appended as a child of DVPanel that is enabled, shown,
        // focusable and captioned from dvCaptions.
        rows.push_back({dvNames[n], w.DVButton[static_cast<std::size_t>(n)], dv, placement, dvCaptions[n], true, {}, true, true});
    }

    for (const Row& row : rows) {
        // SCOPED_TRACE labels every failure below with the row's name, since one loop checks all
        // the controls.
        SCOPED_TRACE(row.name);
        // ASSERT ends the test at a null control, because every check after it dereferences the
        // pointer.
        ASSERT_NE(row.control, nullptr);
        EXPECT_EQ(row.control->parentWidget(), row.parent);
        const QRect g = row.control->geometry();
        // A row gives its position whole or not at all (only TunerPanel and DVPanel leave it
        // open), so testing x alone decides whether both coordinates are compared.
        if (row.placement.x() != kAny) {
            EXPECT_EQ(g.topLeft(), row.placement.topLeft());
        }
        if (row.placement.width() != kAny) {
            EXPECT_EQ(g.width(), row.placement.width());
        }
        if (row.placement.height() != kAny) {
            EXPECT_EQ(g.height(), row.placement.height());
        }
        // Comparing optionals means a control that shows text can never match a row without a
        // caption, and the reverse.
        EXPECT_EQ(captionOf(row.control), row.caption);
        EXPECT_EQ(row.control->isEnabled(), row.enabled);
        if (const auto* box = qobject_cast<const QAbstractButton*>(row.control)) {
            // Push buttons are checked too: with no ticked value a row expects the button to be
            // unchecked.
            EXPECT_EQ(box->isChecked(), row.ticked.value_or(false));
        }
        // isHidden reflects only whether the control itself was hidden, while isVisible would also
        // depend on every parent and on whether the window is shown.
        EXPECT_EQ(!row.control->isHidden(), row.shown);
        // Any focus policy other than Qt::NoFocus counts as taking the focus.
        EXPECT_EQ(row.control->focusPolicy() != Qt::NoFocus, row.takesFocus);
    }
    // The radio group's items, none chosen.
    ASSERT_EQ(w.InputRadioGroup->count(), 2);
    EXPECT_EQ(w.InputRadioGroup->button(0)->text(), QStringLiteral("Cable"));
    EXPECT_EQ(w.InputRadioGroup->button(1)->text(), QStringLiteral("Antenna"));
    // An ItemIndex of -1 means no input type is chosen.
    EXPECT_EQ(w.InputRadioGroup->ItemIndex(), -1);

    // Tab order within Panel3: following the focus chain from the first control meets
    // the others in this order.
    const std::vector<const QWidget*> tabOrder = {
        w.RecordCheckBox, w.SnapshotButton, w.CloseButton, w.StopButton, w.StartButton, w.OpenButton,
        w.AudioSourceCheckListBox, w.AudioDeviceComboBox, w.btDetener, w.Button12, w.edObra, w.edPuerto,
        w.btabrirTCP, w.VideoDeviceComboBox, w.VideoSourceCheckListBox, w.ckpv};
    std::vector<const QWidget*> met;
    const QWidget* next = tabOrder.front();
    // The focus chain is circular and also holds widgets outside the list, so widgets that are not
    // listed or already met are skipped. The 1000-step cap ends the walk if some listed control is
    // never reached.
    for (int step = 0; step < 1000 && met.size() < tabOrder.size(); ++step, next = next->nextInFocusChain()) {
        if (std::find(tabOrder.begin(), tabOrder.end(), next) != tabOrder.end() &&
            std::find(met.begin(), met.end(), next) == met.end())
            met.push_back(next);
    }
    // The lists are compared as space-joined object names, so a failure prints both orders in
    // readable form instead of raw pointers.
    auto names = [](const std::vector<const QWidget*>& widgets) {
        QStringList list;
        for (const QWidget* widget : widgets) list << widget->objectName();
        return list.join(u' ').toStdString();
    };
    EXPECT_EQ(names(met), names(tabOrder));
}

TEST_F(MainWindow, ResizingMovesOnlyTheDisplayAndThumbnailPanel) {
    TFFoto& w = createAndShow();
    w.resize(1008, 729);
    // Process pending events so the layout of the first resize settles before the window is
    // resized again.
    testsupport::pumpFor(std::chrono::milliseconds(20));
    w.resize(1200, 729);
    EXPECT_EQ(w.Panel3->width(), 479);
    // Panel3 keeps its 479 pixels, so at a width of 1200 the display takes the remaining 721.
    EXPECT_EQ(w.VLDSImageDisplay1->width(), 1200 - 479);
    EXPECT_EQ(w.PanelFotos->width(), 1200);
    EXPECT_EQ(w.PanelFotos->height(), 390);
    w.resize(1008, 800);
    EXPECT_EQ(w.PanelFotos->height(), 390) << "the thumbnail panel keeps its height";
    // With PanelFotos fixed at 390 and the splitter at 3, a height of 800 leaves 407 for Panel4.
    EXPECT_EQ(w.Panel4->height(), 800 - 390 - 3);
    EXPECT_EQ(w.Panel3->height(), w.Panel4->height());

    // The outer size never goes below 652 x 467.
    w.resize(100, 100);
    // frameGeometry includes the window frame, so the 652 by 467 floor applies to the outer size,
    // not to the client area.
    EXPECT_GE(w.frameGeometry().width(), 652);
    EXPECT_GE(w.frameGeometry().height(), 467);
}

TEST_F(MainWindow, DraggingTheSplitterTradesHeightBetweenPanel4AndThumbnails) {
    TFFoto& w = createAndShow();
    w.resize(1008, 729);
    // Dragging to 476 puts the splitter at rows 476 to 478, so PanelFotos starts at 479 and keeps
    // 729 - 479 = 250 pixels.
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
    // Waiting for stored frames makes sure that visibility is checked on a shown window with the
    // capture running.
    ASSERT_TRUE(waitForStoredFrames(2));
    EXPECT_FALSE(w.VideoSourceCheckListBox->isVisible());
    EXPECT_FALSE(w.AudioSourceCheckListBox->isVisible());
    EXPECT_FALSE(w.TunerPanel->isVisible());
    EXPECT_FALSE(w.DVPanel->isVisible());
    EXPECT_TRUE(w.Label3->isVisible()) << "the labels beside the hidden lists stay shown";
    // Panel2 lies beneath Panel1, which fills the window and is above it.
    EXPECT_TRUE(w.Panel1->geometry().contains(w.Panel2->geometry()));
    const QObjectList& children = w.children();
    // Among sibling widgets a later child is drawn above an earlier one, so Panel2 coming earlier
    // than Panel1 in the list puts it beneath Panel1.
    EXPECT_LT(children.indexOf(w.Panel2), children.indexOf(w.Panel1));
}

TEST_F(MainWindow, StartUpOpensStartsAndArmsTheGate) {
    TFFoto& w = createAndShow();
    // Start-up selects the virtual camera as the video device.
    EXPECT_EQ(w.VideoDeviceComboBox->currentText(), QStringLiteral("Lumbrano Virtual Camera"));
    // The sharing entry is the last audio entry, yet start-up leaves the first entry selected.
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
    // Stored frames alone do not prove display, so the live display must also report at least one
    // frame shown.
    EXPECT_GT(w.VLDSImageDisplay1->framesShown(), 0u);
    // One second after start-up the event timer's tick finds the box empty and stops itself.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !w.Timer3->enabled(); }));
    // Any recorded failure messages are joined into the failure text, so the cause shows up in the
    // test output.
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty()) << testsupport::FailureRecorder::messages().join('\n').toStdString();
}

TEST_F(MainWindow, WithoutAnyCameraStartUpStillRunsQuietly) {
    // Set before the window is created so that the device lists are built with no camera, and
    // unset right after so later tests see the default count again.
    qputenv("LUMBRANO_VCAM_COUNT", "0");
    TFFoto& w = createAndShow();
    qunsetenv("LUMBRANO_VCAM_COUNT");
    // With no video device the combo box is empty and has no current entry, and the audio list
    // falls back to its sharing entry.
    EXPECT_EQ(w.VideoDeviceComboBox->count(), 0);
    EXPECT_EQ(w.VideoDeviceComboBox->currentIndex(), -1);
    EXPECT_EQ(w.AudioDeviceComboBox->currentText(), QStringLiteral("Share Video Device"));
    // Open and start ran and the buttons changed as after a success, but nothing runs.
    EXPECT_FALSE(w.OpenButton->isEnabled());
    EXPECT_FALSE(w.StartButton->isEnabled());
    EXPECT_TRUE(w.StopButton->isEnabled());
    EXPECT_TRUE(w.SnapshotButton->isEnabled());
    EXPECT_FALSE(w.VLDSCapture1->Running());
    // 300 ms spans several 50 ms intervals of Timer2, and indice_foto must still be 0, so no
    // photograph was taken without a camera.
    testsupport::pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(w.indice_foto, 0);
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty());
}

}  // namespace

namespace {

// The capture buttons' states after each handler, with the virtual camera.
TEST_F(MainWindow, CaptureButtonsFollowTheCapture) {
    TFFoto& w = createAndShow();
    // Start-up must already be capturing before the buttons are stepped through each handler.
    ASSERT_TRUE(waitForStoredFrames(1));
    struct Expected {
        const char* after;
        bool open, start, stop, close, snapshot, dvGroup, running, opened;
    };
    // Each check also asserts that the tuner and digital-video panels stay hidden, whatever the
    // handler did.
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
    // The digital-video group is enabled only in the start-up state; every handler run below
    // leaves it disabled.
    check({"start-up", false, false, true, true, true, true, true, true});
    w.StopButton->click();
    // Stop keeps the medium open, so only Start and Close remain enabled, along with the open
    // state.
    check({"stop", false, true, false, true, false, false, false, true});
    w.StartButton->click();
    check({"start again", false, false, true, true, true, false, true, true});
    ASSERT_TRUE(waitForStoredFrames(1)) << "the same device starts again";
    w.CloseButton->click();
    // Closing clears both source lists and the open state, and it enables Open and Start.
    check({"close", true, true, false, false, false, false, false, false});
    EXPECT_EQ(w.VideoSourceCheckListBox->count(), 0);
    EXPECT_EQ(w.AudioSourceCheckListBox->count(), 0);
    w.OpenButton->click();
    check({"open", false, true, false, true, false, false, false, true});
    w.StartButton->click();
    check({"start from open", false, false, true, true, true, false, true, true});
    w.CloseButton->click();
    // Start pressed straight after Close ends running and open, just as it does after an explicit
    // Open.
    w.StartButton->click();
    check({"start from closed", false, false, true, true, true, false, true, true});
    ASSERT_TRUE(waitForStoredFrames(1));
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty());
}

}  // namespace
