// The event procedure: a trigger holds the ring six frames after the slot written
// last, then the twelve slots are written as photographs into the code's folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <thread>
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

// Encodes pictures on worker threads, taking them in the order given, while the caller
// goes on. A picture's own encode() on the caller's thread then waits for the worker
// that has it, or encodes it itself when no worker has taken it yet. Destroying the
// object stops the workers taking further pictures and waits for them.
class ParallelEncoding {
public:
    explicit ParallelEncoding(std::vector<ui::TPicture> pictures) : pictures_(std::move(pictures)) {
        std::erase_if(pictures_, [](const ui::TPicture& p) { return p.isEmpty() || p.isEncoded(); });
        const std::size_t cores = std::max(2u, std::thread::hardware_concurrency());
        // The caller's thread takes a share too: it encodes what no worker has reached.
        const std::size_t workers = std::min(pictures_.size(), cores - 1);
        for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
    }
    ~ParallelEncoding() { stop_ = true; }  // the threads are joined as workers_ goes
    ParallelEncoding(const ParallelEncoding&) = delete;
    ParallelEncoding& operator=(const ParallelEncoding&) = delete;

private:
    void work() {
        for (std::size_t i = next_++; !stop_ && i < pictures_.size(); i = next_++) {
            try {
                pictures_[i].encode();
            } catch (...) {
                // The save of that picture encodes again and reports the failure itself.
            }
        }
    }

    std::vector<ui::TPicture> pictures_;  // fixed before the workers start
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::jthread> workers_;  // last: joined before the fields above go
};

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

    if (!en_evento) {
        marca_evento = kTriggerMarker;
        indice_final = indice_foto + 6;
        if (indice_final > 12) indice_final = indice_foto - 6;
        en_evento = true;
        setTheEvent = true;
    }

    // Wait until the frame that fills the target slot has been stored. Each pass opens
    // the filter, dispatches what is pending and stops the gate timer the per-frame
    // handler restarted. The filter is opened, not inverted, on every pass: a frame is
    // stored only when the filter is on both when the streaming thread offers it and when
    // a dispatch delivers it, and the delivery falls in the pass after the offer, so a
    // filter inverted on every pass drops nearly every frame at one of the two checks.
    // The passes turn without sleeping: with the filter off nothing is queued, so a
    // dispatch that slept for the next message could stall the wait. The wait also ends
    // when no frame has been stored for a while (no camera, capture stopped) or the
    // program is closing: the slots are then written as they stand, so the frames before
    // the reading are kept.
    QElapsedTimer sinceLastFrame;
    sinceLastFrame.start();
    int storedBefore = contador_fotos;
    do {
        VLGenericFilter1->setEnabled(true);
        ui::Application::processMessages();
        Timer2->setEnabled(false);
        if (contador_fotos != storedBefore) {
            storedBefore = contador_fotos;
            sinceLastFrame.restart();
        }
    } while (indice_foto != indice_final && sinceLastFrame.elapsed() < environment_.eventWaitBoundMs && !closing_);

    VLGenericFilter1->setEnabled(false);
    const QString folder = kEventsFolder + u'/' + safeFolderName(code);
    if (!QDir(folder).exists()) QDir().mkdir(folder);
    mover_fotos(code);
}

void TFFoto::edObraKeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers) {
    if (Key != 13 || edObra->text().isEmpty()) return;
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

    // The slots are encoded on worker threads while the files are written here, in slot
    // order, each save waiting for its own slot's encoding (or doing it, when no worker
    // has taken it yet). A slot encoded by an earlier run (a joined event) is not encoded again.
    const ParallelEncoding encoding(std::vector<ui::TPicture>(fotos.begin() + 1, fotos.end()));
    for (int slot = 1; slot <= 12; ++slot) {
        ui::TImage* thumbnail = Image[static_cast<std::size_t>(slot)];
        thumbnail->Picture().assign(fotos[static_cast<std::size_t>(slot)]);
        thumbnail->pictureChanged();
        thumbnail->Picture().saveToFile(folder + QStringLiteral("/ev") + QString::number(slot) + QStringLiteral(".jpg"));
    }
}
