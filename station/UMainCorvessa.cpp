/*
 * Builds the event-capture window and drives its start and end: the constructor makes every
 * widget, the capture pipeline, timers and TCP server, binds each control to its handler, names
 * the controls, then opens the ini storage and runs FormCreate. That order is needed because
 * binding and naming reach the widgets through their pointers, and the form storage is made only
 * once the controls carry their names. The first show runs FormShow, which clicks Open, Start and
 * Snapshot when each is enabled. Closing stops the listener and quits the application; the
 * destructor saves settings before closing the capture.
 */
#include "station/UMainCorvessa.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QKeyEvent>
#include <utility>

#include "platform/capture/camera/capture.h"
#include "platform/capture/camera/generic_filter.h"
#include "platform/capture/camera/image_display.h"
#include "platform/capture/recorder/video_logger.h"
#include "platform/net/tcp_server.h"
#include "platform/storage/jv_form_storage.h"
#include "platform/storage/jv_app_ini_file_storage.h"
#include "platform/storage/ini_path.h"
#include "platform/ui/application.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/fonts.h"
#include "platform/ui/image_control.h"
#include "platform/ui/led.h"
#include "platform/ui/panel.h"
#include "platform/ui/process_priority.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/splitter.h"
#include "platform/ui/timer.h"
#include "station/imagen.h"
#include "station/placeholder_pictures.h"
#include "station/stored_settings.h"
#include "station/thumbnail_layout.h"

namespace {

QLabel* label(QWidget* parent, const QString& text, int left, int top) {
    // Labels size themselves to their text in the toolkit; here a label reaches to its
    // parent's right edge instead, so any later caption fits, and lets clicks through
    // to the controls it may lie over.
    auto* l = new QLabel(text, parent);
    l->adjustSize();
    // The width is the larger of the text's own width and the room to the parent's right edge: for
    // ladia at left 296 in the 479-wide Panel3 that is 183 pixels, and a label placed past the
    // edge keeps its text width.
    l->setGeometry(left, top, std::max(l->width(), parent->width() - left), l->height());
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QPushButton* button(QWidget* parent, const QString& text, QRect geometry, bool enabled = true) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(geometry);
    b->setEnabled(enabled);
    // Auto-default is off so the button never takes the default role in which Return would press
    // it.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const QString& text, QRect geometry, bool ticked) {
    auto* c = new QCheckBox(text, parent);
    c->setGeometry(geometry);
    c->setChecked(ticked);
    return c;
}

QLineEdit* edit(QWidget* parent, const QString& text, QRect geometry) {
    auto* e = new QLineEdit(text, parent);
    e->setGeometry(geometry);
    return e;
}

QComboBox* dropDownList(QWidget* parent, QRect geometry) {
    auto* c = new QComboBox(parent);  // not editable: choice from the list only
    c->setGeometry(geometry);
    return c;
}

// A panel with a lowered bevel filling a group box's client area, created hidden.
ui::TPanel* hiddenPanelFilling(QGroupBox* box) {
    auto* panel = new ui::TPanel(box, ui::Bevel::Lowered);
    // The top inset of 14, where the other sides have 2, leaves the group box title uncovered.
    panel->setGeometry(box->contentsRect().adjusted(2, 14, -2, -2));
    panel->hide();
    return panel;
}

}  // namespace

TFFoto::TFFoto(TFimagen* viewer, TFFotoEnvironment environment)
    : Fimagen_(viewer), environment_(std::move(environment)) {
    setWindowTitle(QStringLiteral("Captura de eventos del lector de código de barras"));
    setFont(ui::windowFont());
    resize(1008, 729);
    // The window answers background erasing itself and paints nothing: Panel1 fills
    // the client area and paints everything that is seen.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);

    // buildWindow must come first: buildComponents links the capture to VLDSImageDisplay1, and
    // bindHandlers and nameControls reach every widget through the pointers it sets.
    buildWindow();
    buildComponents();
    bindHandlers();
    nameControls();

    // The settings file is read once the components exist, before FormCreate.
    const QString settingsPath =
        environment_.settingsPath.isEmpty() ? storage::iniPathBesideExecutable(QStringLiteral("Pelvadra.ini"))
                                            : environment_.settingsPath;
    JvAppIniFileStorage1 = std::make_unique<storage::TJvAppIniFileStorage>(settingsPath);
    FS1 = makeFormStorage(*this, *JvAppIniFileStorage1);

    // FormCreate runs inside the constructor, so the device lists are filled and the placement
    // restored before the window is first shown.
    ui::Application::guard([this] { FormCreate(this); });
}

TFFoto::~TFFoto() {
    // Settings are collected before the storage flushes the file on destruction.
    if (FS1) FS1->onDestroy();
    // FS1 is reset before the ini storage it writes to, and both go before the server and the
    // capture are stopped.
    FS1.reset();
    JvAppIniFileStorage1.reset();
    // The listener goes down before the capture closes, so no peer line can start an event against
    // a closing pipeline.
    if (TCPServer) TCPServer->setActive(false);
    if (VLDSCapture1) {
        try {
            VLDSCapture1->Close(true);
        } catch (...) {
            // A capture that would not close is forced down by its destructor, before the
            // filter and the recorder it feeds are destroyed.
            VLDSCapture1.reset();
        }
    }
}

void TFFoto::buildWindow() {
    Panel2 = new ui::TPanel(this, ui::Bevel::None);
    Panel2->setGeometry(741, 0, 172, 546);
    Panel1 = new ui::TPanel(this, ui::Bevel::None);
    // Panel1 fills the whole client area and, made after Panel2, lies above it in stacking order.
    Panel1->setGeometry(rect());

    PanelFotos = new ui::TPanel(Panel1, ui::Bevel::Lowered);
    PanelFotos->resize(1008, 390);
    Splitter1 = new ui::TSplitter(Panel1, PanelFotos);
    Panel4 = new ui::TPanel(Panel1, ui::Bevel::None);
    Panel3 = new ui::TPanel(Panel4, ui::Bevel::Raised, QStringLiteral(" "));
    Panel3->resize(479, 336);
    VLDSImageDisplay1 = new capture::TVLDSImageDisplay(Panel4);
    VLDSImageDisplay1->setStretch(true);
    VLDSImageDisplay1->setProportional(false);

    // PanelFotos and the splitter are docked to the bottom before Panel4 takes the client area, so
    // Panel4 gets the height they leave.
    Panel1->dock(PanelFotos, ui::Align::Bottom);
    Panel1->dock(Splitter1, ui::Align::Bottom);
    Panel1->dock(Panel4, ui::Align::Client);
    Panel4->dock(Panel3, ui::Align::Left);
    Panel4->dock(VLDSImageDisplay1, ui::Align::Client);

    // The builders run after the panels are sized, since label() reads its parent's width.
    buildPanel3();
    buildPanel2();
    buildThumbnails();

    // Tab order: Panel2 first, then Panel1; within Panel1, Panel4 before PanelFotos.
    setTabOrder(Panel2, Panel1);
    setTabOrder(Panel4, PanelFotos);
}

void TFFoto::buildPanel3() {
    QWidget* p = Panel3;
    Label5 = label(p, QStringLiteral("Código:"), 14, 14);
    edObra = edit(p, QString(), {64, 11, 172, 21});
    Button12 = button(p, QStringLiteral("Tomar video"), {282, 11, 84, 20});
    btDetener = button(p, QStringLiteral("Detener"), {371, 11, 91, 20});
    Label6 = label(p, QStringLiteral("Puerto:"), 14, 39);
    edPuerto = edit(p, QStringLiteral("6000"), {64, 36, 89, 21});
    btabrirTCP = button(p, QStringLiteral("Abrir TCP"), {158, 36, 77, 21});
    lREd = new ui::TILLed(p, QColor(255, 40, 40));
    lREd->move(241, 40);
    ladia = label(p, QStringLiteral("0"), 296, 39);
    lTCP = label(p, QStringLiteral("Escucha"), 64, 62);
    Label1 = label(p, QStringLiteral("Video :"), 10, 91);
    VideoDeviceComboBox = dropDownList(p, {63, 88, 172, 21});
    Label2 = label(p, QStringLiteral("Audio :"), 243, 91);
    AudioDeviceComboBox = dropDownList(p, {282, 88, 173, 21});
    Label3 = label(p, QStringLiteral("Source:"), 10, 114);
    Label4 = label(p, QStringLiteral("Source:"), 241, 114);
    ckpv = checkBox(p, QStringLiteral("Paneles visibles"), {64, 154, 97, 17}, true);
    OpenButton = button(p, QStringLiteral("Abrir medio"), {286, 162, 83, 25});
    StartButton = button(p, QStringLiteral("Iniciar captura"), {374, 162, 81, 25});
    ILLed1 = new ui::TILLed(p, QColor(255, 40, 40));
    ILLed1->move(14, 170);
    Label7 = label(p, QStringLiteral("Tiempo entre fotos (ms.):"), 64, 177);
    ltiempo = label(p, QStringLiteral("0"), 191, 177);
    // Close, Stop and Snapshot start disabled; FormShow clicks a button only while it is enabled.
    CloseButton = button(p, QStringLiteral("Cerrar medio"), {286, 194, 83, 25}, false);
    StopButton = button(p, QStringLiteral("Detener medio"), {374, 194, 81, 25}, false);
    SnapshotButton = button(p, QStringLiteral("Tomar foto"), {293, 251, 58, 25}, false);
    RecordCheckBox = checkBox(p, QStringLiteral("Grabar video"), {360, 254, 92, 17}, false);
    VideoSourceCheckListBox = new ui::TCheckListBox(p);
    VideoSourceCheckListBox->setGeometry(63, 114, 172, 34);
    VideoSourceCheckListBox->hide();
    AudioSourceCheckListBox = new ui::TCheckListBox(p);
    AudioSourceCheckListBox->setGeometry(282, 114, 173, 35);
    AudioSourceCheckListBox->hide();

    // Labels take no focus; the rest follow the window's tab order.
    for (QLabel* l : {Label5, Label6, ladia, lTCP, Label1, Label2, Label3, Label4, Label7, ltiempo})
        l->setFocusPolicy(Qt::NoFocus);
    const QWidget* order[] = {RecordCheckBox, SnapshotButton, CloseButton, StopButton, StartButton,
                              OpenButton, AudioSourceCheckListBox, AudioDeviceComboBox, btDetener, Button12,
                              edObra, edPuerto, btabrirTCP, VideoDeviceComboBox, VideoSourceCheckListBox, ckpv};
    // Each adjacent pair is chained, so Tab moves through the list as written, from RecordCheckBox
    // to ckpv: 16 widgets, 15 calls.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void TFFoto::buildPanel2() {
    QWidget* p = Panel2;
    StretchCheckBox = checkBox(p, QStringLiteral("Ajustado"), {9, 74, 70, 17}, true);
    ProportionalCheckBox = checkBox(p, QStringLiteral("Proporcional"), {74, 74, 79, 17}, true);

    TunerGroupBox = new QGroupBox(QStringLiteral(" Sintonizador de TV  "), p);
    TunerGroupBox->setGeometry(6, 128, 159, 217);
    TunerPanel = hiddenPanelFilling(TunerGroupBox);
    TVSignalLabel = label(TunerPanel, QStringLiteral("Nivel de señal"), 8, 8);
    TVVideoFqLabel = label(TunerPanel, QStringLiteral("Video"), 8, 24);
    TVAudioFqLabel = label(TunerPanel, QStringLiteral("Audio"), 8, 40);
    Button10 = button(TunerPanel, QStringLiteral("<"), {8, 58, 25, 25});
    TVChannelLabel = new QLabel(QStringLiteral("Canal"), TunerPanel);
    TVChannelLabel->setGeometry(40, 64, 69, 13);
    // Made directly rather than through label(), so it keeps its fixed width of 69 and its centred
    // text.
    TVChannelLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Button11 = button(TunerPanel, QStringLiteral(">"), {116, 58, 27, 25});
    InputRadioGroup = new ui::TRadioGroup(TunerPanel, QStringLiteral("Tipo de entrada"),
                                          {QStringLiteral("Cable"), QStringLiteral("Antenna")}, 2);
    InputRadioGroup->setGeometry(8, 88, 137, 41);
    GroupBox1 = new QGroupBox(QStringLiteral(" Mode "), TunerPanel);
    GroupBox1->setGeometry(8, 136, 137, 57);
    TVRadioButton = new QRadioButton(QStringLiteral("TV"), GroupBox1);
    TVRadioButton->setGeometry(6, 16, 41, 17);
    FMRadioButton = new QRadioButton(QStringLiteral("FM Radio"), GroupBox1);
    FMRadioButton->setGeometry(64, 16, 69, 17);
    SatelliteRadioButton = new QRadioButton(QStringLiteral("Satellite"), GroupBox1);
    SatelliteRadioButton->setGeometry(6, 36, 57, 17);
    AMRadioButton = new QRadioButton(QStringLiteral("AM Radio"), GroupBox1);
    AMRadioButton->setGeometry(64, 35, 68, 17);
    // Focus moves arrow, arrow, input group, mode box, then through the four mode buttons in
    // reading order.
    setTabOrder(Button10, Button11);
    setTabOrder(Button11, InputRadioGroup);
    setTabOrder(InputRadioGroup, GroupBox1);
    setTabOrder(TVRadioButton, FMRadioButton);
    setTabOrder(FMRadioButton, SatelliteRadioButton);
    setTabOrder(SatelliteRadioButton, AMRadioButton);

    DVGroupBox = new QGroupBox(QStringLiteral("Video digital"), p);
    DVGroupBox->setGeometry(6, 345, 159, 158);
    DVPanel = hiddenPanelFilling(DVGroupBox);
    TimeLabel = label(DVPanel, QStringLiteral("Tiempo"), 8, 8);
    DVModeLabel = label(DVPanel, QStringLiteral("Modelo DV"), 8, 24);
    const QString captions[] = {QStringLiteral("Play"),   QStringLiteral("Stop"),   QStringLiteral("Pausa"),
                                QStringLiteral("<<"),     QStringLiteral(">>"),     QStringLiteral("Resume"),
                                QStringLiteral("< Paso"), QStringLiteral("Paso >"), QStringLiteral("Eject")};
    // Nine buttons sit in a 3 x 3 grid, 48 pixels apart across and 32 down: button 5 is row 1,
    // column 1, at (56, 76). DVButton is numbered from 1, as the captions index shows.
    for (int n = 1; n <= 9; ++n) {
        const int row = (n - 1) / 3;
        const int column = (n - 1) % 3;
        DVButton[n] = button(DVPanel, captions[n - 1], {8 + column * 48, 44 + row * 32, 43, 25});
        if (n > 1) setTabOrder(DVButton[n - 1], DVButton[n]);
    }
}

void TFFoto::buildThumbnails() {
    const std::array<QByteArray, kRingSlots> placeholders = placeholderPictures();
    const int lefts[kThumbnailColumns] = {10, 181, 352, 523, 694, 865};
    for (int i = 1; i <= kRingSlots; ++i) {
        auto* image = new ui::TImage(PanelFotos);
        // The first kThumbnailColumns slots form the top row at y 30 and the rest the row at y
        // 174; the column repeats, so slot kThumbnailColumns + 1 sits under slot 1 at left 10.
        image->setGeometry(lefts[(i - 1) % kThumbnailColumns], i <= kThumbnailColumns ? 30 : 174, 170, 138);
        image->Stretch = true;
        image->Proportional = true;
        image->Center = true;
        image->Transparent = true;
        image->IncrementalDisplay = true;
        const QByteArray& jpeg = placeholders[static_cast<std::size_t>(i - 1)];
        // Each slot starts with its placeholder JPEG, copied into the byte vector that
        // TPicture::fromJpeg takes; Image is numbered from 1, so slot i holds placeholder i - 1.
        image->Picture() = ui::TPicture::fromJpeg(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()));
        Image[static_cast<std::size_t>(i)] = image;
    }
}

void TFFoto::buildComponents() {
    Timer1 = new ui::TTimer(this, 100, false);
    Timer2 = new ui::TTimer(this, 50, true);
    Timer3 = new ui::TTimer(this, 1000, false);

    // The capture, filter and recorder have no Qt parent; the unique_ptrs own them, and the
    // destructor closes the capture before they go.
    VLDSCapture1 = std::make_unique<capture::TVLDSCapture>(nullptr);
    VLDSCapture1->setVideoSize({768, 1024, false});
    VLGenericFilter1 = std::make_unique<capture::TVLGenericFilter>(nullptr);
    VLDSVideoLogger1 = std::make_unique<capture::TVLDSVideoLogger>(nullptr);
    // The output pin feeds the live display, the frame filter and the recorder.
    VLDSCapture1->linkSink(VLDSImageDisplay1);
    VLDSCapture1->linkSink(VLGenericFilter1.get());
    VLDSCapture1->linkSink(VLDSVideoLogger1.get());
    // A recording the disk no longer takes is not shown as running; the recorder reports it.
    QObject::connect(VLDSVideoLogger1.get(), &capture::TVLDSVideoLogger::writeFailed, ILLed1,
                     [this] { ILLed1->setValue(false); });

    TCPServer = std::make_unique<net::TIdTCPServer>();
    // Port 6000 matches edPuerto's initial text.
    TCPServer->setDefaultPort(6000);
}

void TFFoto::bindHandlers() {
    // Each click runs its handler under ui::Application::guard with the button as sender; b and
    // handler are copied into the slot, so the connection outlives this helper.
    auto click = [this](QAbstractButton* b, void (TFFoto::*handler)(QObject*)) {
        connect(b, &QAbstractButton::clicked, this,
                [this, b, handler] { ui::Application::guard([&] { (this->*handler)(b); }); });
    };
    click(Button12, &TFFoto::Button12Click);
    click(btDetener, &TFFoto::btDetenerClick);
    click(btabrirTCP, &TFFoto::btabrirTCPClick);
    click(ckpv, &TFFoto::ckpvClick);
    click(OpenButton, &TFFoto::OpenButtonClick);
    click(StartButton, &TFFoto::StartButtonClick);
    click(CloseButton, &TFFoto::CloseButtonClick);
    click(StopButton, &TFFoto::StopButtonClick);
    click(SnapshotButton, &TFFoto::SnapshotButtonClick);
    click(RecordCheckBox, &TFFoto::RecordCheckBoxClick);
    click(StretchCheckBox, &TFFoto::StretchCheckBoxClick);
    click(ProportionalCheckBox, &TFFoto::ProportionalCheckBoxClick);
    click(Button10, &TFFoto::Button10Click);
    click(Button11, &TFFoto::Button11Click);
    // The nine DV buttons share DVButtonClick, which gets the button's number 1..9 instead of a
    // sender.
    for (int n = 1; n <= 9; ++n)
        connect(DVButton[n], &QAbstractButton::clicked, this,
                [this, n] { ui::Application::guard([&] { DVButtonClick(n); }); });

    // The mode buttons answer the operator's click only; the refresh runs the handler
    // itself when it turns a button on (turnOnModeButton).
    click(TVRadioButton, &TFFoto::TVRadioButtonClick);
    click(FMRadioButton, &TFFoto::FMRadioButtonClick);
    click(AMRadioButton, &TFFoto::AMRadioButtonClick);
    click(SatelliteRadioButton, &TFFoto::SatelliteRadioButtonClick);
    // The input group goes through runSetOffHandler rather than guard, so an exception raised
    // during a refresh reaches the refresh.
    InputRadioGroup->OnClick = [this] { runSetOffHandler([this] { InputRadioGroupClick(InputRadioGroup); }); };
    VideoSourceCheckListBox->OnClickCheck = [this] { VideoSourceCheckListBoxClickCheck(VideoSourceCheckListBox); };
    AudioSourceCheckListBox->OnClickCheck = [this] { AudioSourceCheckListBoxClickCheck(AudioSourceCheckListBox); };

    edObra->installEventFilter(this);
    PanelFotos->OnResize = [this] { PanelFotosResize(PanelFotos); };
    // All ring images share Image1Click; the sender tells them apart.
    for (int i = 1; i <= kRingSlots; ++i) Image[i]->OnClick = [this](ui::TImage* sender) { Image1Click(sender); };

    Timer1->OnTimer = [this] { Timer1Timer(Timer1); };
    Timer2->OnTimer = [this] { Timer2Timer(Timer2); };
    Timer3->OnTimer = [this] { Text(Timer3); };

    // Each frame the capture passes to the filter linked in buildComponents reaches
    // VLGenericFilter1ProcessData.
    VLGenericFilter1->OnProcessData = [this](const capture::VideoFrame& frame) { VLGenericFilter1ProcessData(frame); };
    connect(VLDSCapture1.get(), &capture::TVLDSCapture::errorOccurred, this, [this] { VLDSCapture1Error(); });

    // OnAfterBind has no sender, so the handler gets nullptr.
    TCPServer->OnAfterBind = [this] { TCPServerAfterBind(nullptr); };
    TCPServer->OnConnect = [this](net::TIdContext& context) { TCPServerConnect(context); };
    TCPServer->OnExecute = [this](net::TIdContext& context) { TCPServerExecute(context); };
}

void TFFoto::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Panel1->setGeometry(rect());  // Panel1 fills the client area
}

bool TFFoto::eventFilter(QObject* watched, QEvent* e) {
    // Only the code box is handled here; any other object goes straight to the base.
    if (watched != edObra) return QWidget::eventFilter(watched, e);
    const auto isEnter = [](const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; };
    // enterPressedInCodeBox_ records a non-repeated Enter pressed in the code box; losing focus
    // clears it and a release consumes it, so one press gives at most one reading.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (isEnter(key) && !key->isAutoRepeat()) enterPressedInCodeBox_ = true;
    } else if (e->type() == QEvent::FocusOut) {
        enterPressedInCodeBox_ = false;
    } else if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool enter = isEnter(key);
        // A message box closed by Return leaves the key's release to the code box: only an
        // Enter pressed here too is a reading, or the event that raised the box runs again.
        const bool pressedHere = enter && std::exchange(enterPressedInCodeBox_, false);
        // Other keys reach the handler on each non-repeated release. Example: Return closes a
        // message box, the code box gets focus back and then the release with the flag false, so
        // that release is dropped.
        if (!enter || pressedHere) {
            // The handler sees the toolkit's virtual-key code, in which both Enter keys are one.
            const int code = enter ? kEnterKey : key->key();
            ui::Application::guard([&] { edObraKeyUp(edObra, code, key->modifiers()); });
        }
    }
    // The base filter returns false, so the code box still gets every key whatever the handler
    // did.
    return QWidget::eventFilter(watched, e);
}

void TFFoto::nameControls() {
    // Controls carry their names, so stored settings and tests can find them by name.
    setObjectName(QStringLiteral("FFoto"));
    const std::pair<QWidget*, const char*> named[] = {
        {Panel2, "Panel2"},
        {Panel1, "Panel1"},
        {PanelFotos, "PanelFotos"},
        {Splitter1, "Splitter1"},
        {Panel4, "Panel4"},
        {Panel3, "Panel3"},
        {VLDSImageDisplay1, "VLDSImageDisplay1"},
        {Label5, "Label5"},
        {edObra, "edObra"},
        {Button12, "Button12"},
        {btDetener, "btDetener"},
        {Label6, "Label6"},
        {edPuerto, "edPuerto"},
        {btabrirTCP, "btabrirTCP"},
        {lREd, "lREd"},
        {ladia, "ladia"},
        {lTCP, "lTCP"},
        {Label1, "Label1"},
        {VideoDeviceComboBox, "VideoDeviceComboBox"},
        {Label2, "Label2"},
        {AudioDeviceComboBox, "AudioDeviceComboBox"},
        {Label3, "Label3"},
        {Label4, "Label4"},
        {ckpv, "ckpv"},
        {OpenButton, "OpenButton"},
        {StartButton, "StartButton"},
        {ILLed1, "ILLed1"},
        {Label7, "Label7"},
        {ltiempo, "ltiempo"},
        {CloseButton, "CloseButton"},
        {StopButton, "StopButton"},
        {SnapshotButton, "SnapshotButton"},
        {RecordCheckBox, "RecordCheckBox"},
        {VideoSourceCheckListBox, "VideoSourceCheckListBox"},
        {AudioSourceCheckListBox, "AudioSourceCheckListBox"},
        {StretchCheckBox, "StretchCheckBox"},
        {ProportionalCheckBox, "ProportionalCheckBox"},
        {TunerGroupBox, "TunerGroupBox"},
        {TunerPanel, "TunerPanel"},
        {TVSignalLabel, "TVSignalLabel"},
        {TVVideoFqLabel, "TVVideoFqLabel"},
        {TVAudioFqLabel, "TVAudioFqLabel"},
        {Button10, "Button10"},
        {TVChannelLabel, "TVChannelLabel"},
        {Button11, "Button11"},
        {InputRadioGroup, "InputRadioGroup"},
        {GroupBox1, "GroupBox1"},
        {TVRadioButton, "TVRadioButton"},
        {FMRadioButton, "FMRadioButton"},
        {SatelliteRadioButton, "SatelliteRadioButton"},
        {AMRadioButton, "AMRadioButton"},
        {DVGroupBox, "DVGroupBox"},
        {DVPanel, "DVPanel"},
        {TimeLabel, "TimeLabel"},
        {DVModeLabel, "DVModeLabel"}};
    // QString::fromLatin1 is enough, as every name in the table is plain ASCII.
    for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));
    // Ring images are named Image1 onward; DV buttons take Button1 to Button9, leaving Button10 to
    // Button12 to the tuner arrows and the video button, so no two children share a name.
    for (int i = 1; i <= kRingSlots; ++i) Image[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Image%1").arg(i));
    for (int n = 1; n <= 9; ++n) DVButton[static_cast<std::size_t>(n)]->setObjectName(QStringLiteral("Button%1").arg(n));
}

void TFFoto::runSetOffHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        // Inside a refresh (refreshDepth_ > 0) the exception goes on to the refresh's caller;
        // outside one it is reported here and does not leave the handler.
        if (refreshDepth_ > 0) throw;
        ui::Application::handleCurrentException();
    }
}

// ---- Start-up ---------------------------------------------------------------

void TFFoto::FormCreate(QObject*) {
    // Slots are numbered from 1, as Image is; each starts empty.
    for (int slot = 1; slot <= kRingSlots; ++slot) fotos[static_cast<std::size_t>(slot)].clear();

    // The nearest Linux offers to a realtime class for the whole process: the highest
    // ordinary priority, for every thread running now and inherited by those started
    // later. A refusal (no privilege) changes nothing.
    (void)ui::setProcessNice(-20);

    cronometro.start();

    VideoDeviceComboBox->clear();
    VideoDeviceComboBox->addItems(VLDSCapture1->VideoCaptureDevice().GetDeviceList());
    // The first device is chosen when any is found; with none the box stays empty and unselected.
    if (VideoDeviceComboBox->count() > 0) VideoDeviceComboBox->setCurrentIndex(0);

    AudioDeviceComboBox->clear();
    AudioDeviceComboBox->addItems(VLDSCapture1->AudioCaptureDevice().GetDeviceList());
    if (AudioDeviceComboBox->count() > 0) AudioDeviceComboBox->setCurrentIndex(0);

    // Placement is restored last, after both device lists are filled.
    FS1->RestoreFormPlacement();
}

void TFFoto::FormShow(QObject*) {
    // The LED shows whether the server is already listening when the window first appears.
    lREd->setValue(TCPServer->Active());
    // The checks run in order, so a button that the click before it enables is clicked too.
    if (OpenButton->isEnabled()) OpenButtonClick(this);
    if (StartButton->isEnabled()) StartButtonClick(this);
    if (SnapshotButton->isEnabled()) SnapshotButtonClick(this);
    // secuencia starts from ladia's number; text that is not a whole number gives 0.
    secuencia = ladia->text().toInt();
}

void TFFoto::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // shown_ makes the rest run on the first show only; later shows run just the base.
    if (shown_) return;
    shown_ = true;
    // Done here, not in the constructor, because the window manager's frame is known only once the
    // window is shown.
    applyMinimumOuterSize();
    ui::Application::guard([this] { FS1->onShow(); });
    ui::Application::guard([this] { FormShow(this); });
    // A control chosen through focusControlNamed before the first show gets focus here, after
    // FormShow.
    if (pendingFocus_) pendingFocus_->setFocus();
}

bool TFFoto::focusControlNamed(const QString& name) {
    QWidget* control = findChild<QWidget*>(name);
    // A missing or unfocusable control returns false and leaves any earlier choice in place.
    if (control == nullptr || control->focusPolicy() == Qt::NoFocus) return false;
    // isHidden, not isVisible, so the check holds before the window itself is shown; any hidden or
    // disabled widget between the control and this window refuses it.
    for (QWidget* w = control; w != nullptr && w != this; w = w->parentWidget())
        if (w->isHidden() || !w->isEnabled()) return false;
    // An accepted control is only remembered; showEvent gives it focus on the first show.
    pendingFocus_ = control;
    return true;
}

void TFFoto::applyMinimumOuterSize() {
    // The outer size may not go below 652 x 467; the frame the window manager adds
    // (none when headless) is taken off to get the client minimum.
    const QSize frame = frameGeometry().size() - geometry().size();
    // Example: a 2-pixel border and a 30-pixel title make the frame 4 x 32, giving a client
    // minimum of 648 x 435; std::max keeps it from going negative.
    setMinimumSize(std::max(0, 652 - frame.width()), std::max(0, 467 - frame.height()));
}

void TFFoto::closeEvent(QCloseEvent* e) {
    e->accept();
    closing_ = true;
    ui::Application::guard([this] { FS1->onCloseQueryAccepted(); });
    // The settings hold the listener's state now; stopping it here keeps peers from
    // handing over more lines, each of which would start an event and keep the program
    // from ending.
    ui::Application::guard([this] { TCPServer->setActive(false); });
    // Fimagen_ may be null; the viewer is hidden, not closed.
    if (Fimagen_) Fimagen_->hide();
    QWidget::closeEvent(e);
    QCoreApplication::quit();  // the main window closing ends the program
}
