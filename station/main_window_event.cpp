// The event procedure: a trigger holds the ring kFramesAfterTrigger frames after the slot
// written last, then the ring's slots are written as photographs into the code's folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <chrono>
#include <span>
#include <vector>

#include "platform/capture/camera/generic_filter.h"
#include "platform/capture/recorder/video_logger.h"
#include "platform/ui/application.h"
#include "platform/ui/image_control.h"
#include "platform/ui/led.h"
#include "platform/ui/timer.h"
#include "station/UMainCorvessa.h"
#include "station/event_folder.h"
#include "station/frame_stamp.h"

namespace {

// The longest a pass of the event wait sleeps for a message; it bounds how late the wait
// sees a state that no message announces (its time limit running out).
constexpr std::chrono::milliseconds kPassSleep{10};

}  // namespace

void TFFoto::Text(QObject*) {
    Timer2->setEnabled(false);
    Timer3->setEnabled(false);
    VLDSVideoLogger1->setEnabled(false);

    bool setTheEvent = false;
    // Closing steps, on every way out. A wait cut short before any frame was stored
    // leaves its trigger marker pending; it is dropped, so no later frame carries it.
    auto closing = qScopeGuard([&] {
        if (setTheEvent) {
            en_evento = false;
            marca_evento.clear();
        }
        Timer2->setEnabled(true);
        ILLed1->setValue(false);
    });

    const QString code = edObra->text();  // this run's own copy
    if (code.isEmpty()) return;
    // A failure raised while the event waits or writes (the camera's, a nested event's)
    // is shown once the event is done: its message box would hold the wait, and every
    // reading behind it, until the operator closed it.
    const ui::Application::FailureHold holdFailures;

    if (!en_evento) {
        marca_evento = kTriggerMarker;
        indice_final = indice_foto + kFramesAfterTrigger;
        if (indice_final > kRingSlots) indice_final = indice_foto + kFramesAfterTrigger - kRingSlots;
        en_evento = true;
        setTheEvent = true;
        // The slots the wait will not reach, those after the target up to the slot written
        // last, hold the frames before the reading, final for this event: their encoding
        // starts now. The per-frame handler hands over the ones after it as they are stored.
        std::vector<ui::TPicture> beforeTheReading;
        for (int j = 1; j <= kRingSlots - kFramesAfterTrigger; ++j)
            beforeTheReading.push_back(fotos[static_cast<std::size_t>((indice_final + j - 1) % kRingSlots + 1)]);
        photographPool_.submit(beforeTheReading);
    }

    // Wait until the frame that fills the target slot has been stored. Each pass opens
    // the filter, dispatches what is pending and stops the gate timer the per-frame
    // handler restarted. The filter is opened, not inverted, on every pass: a frame is
    // stored only when the filter is on both when the streaming thread offers it and when
    // a dispatch delivers it, and the delivery falls in the pass after the offer, so a
    // filter inverted on every pass turns nearly every frame away at one of the two checks.
    // When nothing is pending the wait sleeps until a message arrives and dispatches it:
    // with the filter open, each frame the camera offers posts its delivery and wakes it,
    // as do a closing window, a trigger and the timers; the sleep's own bound covers the
    // time limit, which no message announces. The wait also ends when no frame has been
    // stored for a while (no camera, capture stopped) or the program is closing: the
    // slots are then written as they stand, so the frames before the reading are kept.
    QElapsedTimer sinceLastFrame;
    sinceLastFrame.start();
    int storedBefore = contador_fotos;
    const auto passEnds = [&] {
        Timer2->setEnabled(false);
        if (contador_fotos != storedBefore) {
            storedBefore = contador_fotos;
            sinceLastFrame.restart();
        }
        return indice_foto == indice_final || sinceLastFrame.elapsed() >= environment_.eventWaitBoundMs || closing_;
    };
    for (;;) {
        VLGenericFilter1->setEnabled(true);
        ui::Application::processMessages();
        if (passEnds()) break;
        // The filter is still open: only a gate tick closes it, and the gate is off (were it
        // closed, the sleep's bound would bring the next pass, which opens it again).
        ui::Application::waitForMessages(kPassSleep);
        if (passEnds()) break;
    }

    VLGenericFilter1->setEnabled(false);
    const QString folder = kEventsFolder + u'/' + safeFolderName(code);
    if (!QDir(folder).exists()) QDir().mkdir(folder);
    mover_fotos(code);
}

void TFFoto::edObraKeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers) {
    if (Key != kEnterKey || edObra->text().isEmpty()) return;
    Text(Sender);
    Timer3->setEnabled(true);
    edObra->clear();
}

QString TFFoto::marca_tiempo(bool sin_minutos, bool con_secuencia) {
    const QDateTime reading = environment_.now();
    secuencia = nextSecuencia(secuencia);
    return timeStampText(reading, secuencia, sin_minutos, con_secuencia);
}

void TFFoto::mover_fotos(const QString& destino) {
    QString folderName = safeFolderName(destino);
    if (destino == kNoRead) {
        folderName = destino + u'-' + marca_tiempo(true, true);
        // A stamped folder never receives a second event's photographs (after a restart,
        // or a hundred events in one hour, a name comes again): while the name is taken,
        // the sequence moves on to the next number of the same date and hour, and past 99
        // only when all hundred two-digit numbers are taken.
        const QString hourName = folderName.left(folderName.lastIndexOf(u'-') + 1);
        auto nameFor = [&](int number) { return hourName + dos_digitos(QString::number(number)); };
        auto taken = [&](int number) { return QDir(kEventsFolder + u'/' + nameFor(number)).exists(); };
        for (int tries = 0; tries < 99 && taken(secuencia); ++tries) secuencia = nextSecuencia(secuencia);
        if (taken(secuencia)) {
            secuencia = 100;
            while (taken(secuencia)) ++secuencia;
        }
        folderName = nameFor(secuencia);
    }
    const QString folder = kEventsFolder + u'/' + folderName;
    if (!QDir(folder).exists()) QDir().mkdir(folder);

    // The slots are encoded on the pool, most of them while the event waited; the files
    // are written here in slot order. A slot no worker has taken is encoded here; one a
    // worker has is waited for only while that worker keeps pace (it may be kept off its
    // core by another program), doing meanwhile what no worker has taken yet.
    // The older photographs the saves replace are held and freed on a worker afterwards
    // (a save that fails lets go of them and tries again, in case it wanted their room).
    // Pictures still queued when this ends (a failed write) are not worth encoding.
    photographPool_.submit(std::span(fotos).subspan(1));
    const auto dropQueued = qScopeGuard([this] { photographPool_.dropQueuedEncodes(); });
    std::vector<core::UniqueFd> replaced;
    for (int slot = 1; slot <= kRingSlots; ++slot) {
        const ui::TPicture& picture = fotos[static_cast<std::size_t>(slot)];
        photographPool_.finish(picture);
        ui::TImage* thumbnail = Image[static_cast<std::size_t>(slot)];
        thumbnail->Picture().assign(picture);
        thumbnail->pictureChanged();
        thumbnail->Picture().saveToFile(folder + QStringLiteral("/ev") + QString::number(slot) + QStringLiteral(".jpg"),
                                        replaced);
    }
    photographPool_.release(std::move(replaced));
}
