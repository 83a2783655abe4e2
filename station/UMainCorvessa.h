#pragma once
// The main window `TFFoto`: owns every component of the station (TCP listener,
// camera capture with live display, frame filter and recorder, timers, settings
// storage) and every control the operator uses. Its handlers are the station's
// operations; they run on the main thread only.
//
// The handlers are defined in files by subject:
//   UMainCorvessa.cpp             construction, start-up (FormCreate, FormShow), shutdown
//   main_window_capture.cpp       the capture buttons
//   main_window_frames.cpp        frame ring, frame gate, frame stamp
//   main_window_event.cpp         event procedure and event folders
//   main_window_tcp.cpp           TCP trigger listener
//   main_window_thumbnails.cpp    thumbnail layout and the viewer
//   main_window_video.cpp         video recording and preview options
//   main_window_tuner.cpp         tuner, sources, digital-video transport

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "platform/ui/picture.h"
#include "station/frame_ring.h"
#include "station/photograph_pool.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class TPanel;
class TSplitter;
class TImage;
class TILLed;
class TTimer;
class TRadioGroup;
class TCheckListBox;
}  // namespace ui
namespace capture {
class TVLDSCapture;
class TVLDSImageDisplay;
class TVLGenericFilter;
class TVLDSVideoLogger;
class VideoFrame;
}  // namespace capture
namespace net {
class TIdTCPServer;
class TIdContext;
}  // namespace net
namespace storage {
class TJvAppIniFileStorage;
class TJvFormStorage;
}  // namespace storage

class TFimagen;

// The virtual-key code of Enter, as the key handlers (edObraKeyUp) see it.
inline constexpr int kEnterKey = 13;

// What the window takes from its surroundings; tests replace the clock and locale.
struct TFFotoEnvironment {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QLocale locale = QLocale::system();
    // Full path of the settings file; empty: "Pelvadra.ini" beside the executable.
    QString settingsPath;
    // Waiting for an event's frames ends after this long without a stored frame.
    int eventWaitBoundMs = 2000;
};

class TFFoto : public QWidget {
    Q_OBJECT
public:
    explicit TFFoto(TFimagen* viewer, TFFotoEnvironment environment = {});
    ~TFFoto() override;

    // ---- Containers -------------------------------------------------------
    ui::TPanel* Panel2 = nullptr;
    ui::TPanel* Panel1 = nullptr;
    ui::TPanel* PanelFotos = nullptr;
    ui::TSplitter* Splitter1 = nullptr;
    ui::TPanel* Panel4 = nullptr;
    ui::TPanel* Panel3 = nullptr;
    capture::TVLDSImageDisplay* VLDSImageDisplay1 = nullptr;

    // ---- Controls on Panel3 ----------------------------------------------
    QLabel* Label5 = nullptr;
    QLineEdit* edObra = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* btDetener = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* edPuerto = nullptr;
    QPushButton* btabrirTCP = nullptr;
    ui::TILLed* lREd = nullptr;
    QLabel* ladia = nullptr;
    QLabel* lTCP = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* VideoDeviceComboBox = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* AudioDeviceComboBox = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* ckpv = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* StartButton = nullptr;
    ui::TILLed* ILLed1 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* ltiempo = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* SnapshotButton = nullptr;
    QCheckBox* RecordCheckBox = nullptr;
    ui::TCheckListBox* VideoSourceCheckListBox = nullptr;
    ui::TCheckListBox* AudioSourceCheckListBox = nullptr;

    // ---- Thumbnails: Image[1] .. Image[12] (index 0 unused) ----------------
    std::array<ui::TImage*, kRingSlots + 1> Image{};

    // ---- Covered controls on Panel2 --------------------------------------
    QCheckBox* StretchCheckBox = nullptr;
    QCheckBox* ProportionalCheckBox = nullptr;
    QGroupBox* TunerGroupBox = nullptr;
    ui::TPanel* TunerPanel = nullptr;
    QLabel* TVSignalLabel = nullptr;
    QLabel* TVVideoFqLabel = nullptr;
    QLabel* TVAudioFqLabel = nullptr;
    QPushButton* Button10 = nullptr;
    QLabel* TVChannelLabel = nullptr;
    QPushButton* Button11 = nullptr;
    ui::TRadioGroup* InputRadioGroup = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* TVRadioButton = nullptr;
    QRadioButton* FMRadioButton = nullptr;
    QRadioButton* SatelliteRadioButton = nullptr;
    QRadioButton* AMRadioButton = nullptr;
    QGroupBox* DVGroupBox = nullptr;
    ui::TPanel* DVPanel = nullptr;
    QLabel* TimeLabel = nullptr;
    QLabel* DVModeLabel = nullptr;
    std::array<QPushButton*, 10> DVButton{};  // Button1 .. Button9 at [1] .. [9]

    // ---- Non-visual components --------------------------------------------
    ui::TTimer* Timer1 = nullptr;
    ui::TTimer* Timer2 = nullptr;
    ui::TTimer* Timer3 = nullptr;
    // The capture's sinks come before the capture: members go in reverse order, so the
    // capture is destroyed (and stops delivering) before the filter and the recorder
    // it feeds. The live display is a child widget and outlives all three.
    std::unique_ptr<capture::TVLGenericFilter> VLGenericFilter1;
    std::unique_ptr<capture::TVLDSVideoLogger> VLDSVideoLogger1;
    std::unique_ptr<capture::TVLDSCapture> VLDSCapture1;
    std::unique_ptr<net::TIdTCPServer> TCPServer;
    std::unique_ptr<storage::TJvAppIniFileStorage> JvAppIniFileStorage1;
    std::unique_ptr<storage::TJvFormStorage> FS1;

    // ---- The module's state: frame ring, frame stamp, events ----------------
    std::array<ui::TPicture, kRingSlots + 1> fotos{};  // slots 1 .. kRingSlots (index 0 unused)
    int indice_foto = 0;
    int contador_fotos = 0;
    QElapsedTimer cronometro;
    QString marca_evento;
    int secuencia = 0;
    bool en_evento = false;
    int indice_final = 0;

    // ---- Start-up --------------------------------------------------------
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);

    // ---- Capture buttons -------------------------------------------------
    void OpenButtonClick(QObject* Sender);
    void StartButtonClick(QObject* Sender);
    void StopButtonClick(QObject* Sender);
    void CloseButtonClick(QObject* Sender);

    // ---- Frame ring ------------------------------------------------------
    void VLGenericFilter1ProcessData(const capture::VideoFrame& InBuffer);
    void Timer2Timer(QObject* Sender);
    void SnapshotButtonClick(QObject* Sender);

    // ---- Event procedure and event folders -------------------------------
    void Text(QObject* Sender);
    void edObraKeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void mover_fotos(const QString& destino);
    QString marca_tiempo(bool sin_minutos, bool con_secuencia);

    // ---- TCP trigger listener --------------------------------------------
    void TCPServerAfterBind(QObject* Sender);
    void TCPServerConnect(net::TIdContext& AContext);
    void TCPServerExecute(net::TIdContext& AContext);
    void btabrirTCPClick(QObject* Sender);

    // ---- Thumbnails and viewer -------------------------------------------
    void PanelFotosResize(QObject* Sender);
    void Image1Click(QObject* Sender);

    // ---- Video recording and preview options -----------------------------
    void Button12Click(QObject* Sender);
    void btDetenerClick(QObject* Sender);
    void RecordCheckBoxClick(QObject* Sender);
    void ckpvClick(QObject* Sender);
    void StretchCheckBoxClick(QObject* Sender);
    void ProportionalCheckBoxClick(QObject* Sender);

    // ---- Tuner, sources, digital video ----------------------------------
    void actualizar_controles();
    void InputRadioGroupClick(QObject* Sender);
    void Button10Click(QObject* Sender);
    void Button11Click(QObject* Sender);
    void TVRadioButtonClick(QObject* Sender);
    void FMRadioButtonClick(QObject* Sender);
    void AMRadioButtonClick(QObject* Sender);
    void SatelliteRadioButtonClick(QObject* Sender);
    void VideoSourceCheckListBoxClickCheck(QObject* Sender);
    void AudioSourceCheckListBoxClickCheck(QObject* Sender);
    void DVButtonClick(int number);  // Button1Click .. Button9Click
    void Timer1Timer(QObject* Sender);

    bool FInUpdate = false;  // true while actualizar_controles runs

    // Gives the focus to the control of that name when it can take it (the control and
    // every container up to the window shown and enabled); applied when the window shows.
    bool focusControlNamed(const QString& name);

    const TFFotoEnvironment& environment() const { return environment_; }
    TFimagen* viewer() const { return Fimagen_; }
    // The viewer is created after the main window; the entry routine hands it over here.
    void setViewer(TFimagen* viewer) { Fimagen_ = viewer; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildPanel3();
    void buildPanel2();
    void buildThumbnails();
    void buildComponents();
    void bindHandlers();
    void nameControls();
    void setDeviceNamesFromLists();
    // The buttons' states after a stop.
    void showCaptureStopped();
    // The running capture failed and reported it (errorOccurred).
    void VLDSCapture1Error();
    // Runs a handler set off by a control turned on by code or by the operator: inside
    // the refresh its failure returns to the refresh; otherwise the failure handler shows it.
    void runSetOffHandler(const std::function<void()>& handler);
    void turnOnModeButton(QRadioButton* button, void (TFFoto::*handler)(QObject*));
    void applyMinimumOuterSize();

    TFimagen* Fimagen_;
    TFFotoEnvironment environment_;
    bool shown_ = false;
    int refreshDepth_ = 0;  // actualizar_controles calls under way
    QWidget* pendingFocus_ = nullptr;
    bool closing_ = false;
    // The Enter key went down in the code box: only its release there is a reading. The
    // release of an Enter pressed elsewhere (on a message box it closed) is not.
    bool enterPressedInCodeBox_ = false;
    // Encodes an event's slots while it waits, each once its frame is final for the event,
    // and frees the older photographs an event's saves replaced.
    PhotographPool photographPool_;
};
