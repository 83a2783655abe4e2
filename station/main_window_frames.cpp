// The frame ring: each frame the gate lets through is stamped and stored in the next
// of twelve slots; the frame gate; the running mean of the time between stored frames.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <stdexcept>

#include "platform/capture/camera/generic_filter.h"
#include "platform/capture/video_frame.h"
#include "platform/ui/timer.h"
#include "station/UMainCorvessa.h"
#include "station/frame_stamp.h"
#include "station/running_mean.h"

void TFFoto::VLGenericFilter1ProcessData(const capture::VideoFrame& InBuffer) {
    // Hold: while an event waits and the ring has reached its target slot, nothing is stored.
    if (en_evento && indice_foto == indice_final) return;

    Timer2->setEnabled(false);
    const int previousSlot = indice_foto;
    const QString pendingMarker = marca_evento;
    indice_foto = indice_foto + 1;
    if (indice_foto == kRingSlots + 1) indice_foto = 1;
    // A failure below leaves the ring as it was: the index goes back, the slot keeps its
    // older frame, a pending trigger marker waits for the next stored frame, and the gate
    // runs again. The failure itself reaches the failure handler through the filter.
    auto restore = qScopeGuard([&] {
        indice_foto = previousSlot;
        marca_evento = pendingMarker;
        Timer2->setEnabled(true);
    });

    QImage work = InBuffer.image().copy();
    if (work.isNull()) throw std::runtime_error("The camera frame could not be copied");
    drawFrameStamp(work, stampText(edObra->text(), environment_.now(), environment_.locale, marca_evento));
    marca_evento.clear();

    if (!QDir(QStringLiteral("Eventos")).exists()) QDir().mkdir(QStringLiteral("Eventos"));

    const ui::TPicture picture = ui::TPicture::fromImage(work);
    const qint64 elapsed = cronometro.elapsed();
    ltiempo->setText(nextMeanCaption(ltiempo->text(), elapsed, environment_.locale));
    fotos[static_cast<std::size_t>(indice_foto)].assign(picture);
    cronometro.restart();
    ++contador_fotos;  // frames stored since start-up

    restore.dismiss();
    Timer2->setEnabled(true);
    SnapshotButton->setEnabled(true);
    // While an event waits the ring does not pass its target, so this frame is the one
    // the event's photograph of this slot will hold: its encoding can start now.
    if (en_evento) photographPool_.submit(picture);
}

void TFFoto::Timer2Timer(QObject*) { VLGenericFilter1->setEnabled(!VLGenericFilter1->Enabled()); }

void TFFoto::SnapshotButtonClick(QObject*) {
    VLGenericFilter1->setEnabled(true);
    Timer2->setEnabled(true);
    Timer3->setEnabled(true);
}
