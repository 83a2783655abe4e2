// Video recording into the two fixed files, and the live picture's options.
#include <QCheckBox>

#include "platform/capture/camera/image_display.h"
#include "platform/capture/recorder/video_logger.h"
#include "platform/ui/led.h"
#include "platform/ui/panel.h"
#include "station/UMainCorvessa.h"

void TFFoto::Button12Click(QObject* Sender) {
    OpenButtonClick(Sender);
    StartButtonClick(Sender);
    ILLed1->setValue(true);
    VLDSVideoLogger1->setFileName(QStringLiteral("video-ultima-captura.mpeg"));
    VLDSVideoLogger1->setEnabled(true);
}

void TFFoto::btDetenerClick(QObject* Sender) {
    VLDSVideoLogger1->setEnabled(false);
    StopButtonClick(Sender);
}

void TFFoto::RecordCheckBoxClick(QObject*) {
    VLDSVideoLogger1->setFileName(QStringLiteral("Video-2.mpeg"));
    VLDSVideoLogger1->setEnabled(RecordCheckBox->isChecked());
}

void TFFoto::ckpvClick(QObject*) {
    VLDSImageDisplay1->setVisible(ckpv->isChecked());
    PanelFotos->setVisible(ckpv->isChecked());
    // Docked controls are placed again by hand: the upper panel takes the room of the
    // hidden thumbnails, and gives it back when they show.
    Panel1->realign();
    Panel4->realign();
}

void TFFoto::StretchCheckBoxClick(QObject*) { VLDSImageDisplay1->setStretch(StretchCheckBox->isChecked()); }

void TFFoto::ProportionalCheckBoxClick(QObject*) {
    VLDSImageDisplay1->setProportional(ProportionalCheckBox->isChecked());
}
