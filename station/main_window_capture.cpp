// The capture buttons: open, start, stop and close the camera, keeping the buttons'
// enabled states in step with what the operator may do next.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "platform/capture/camera/capture.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/panel.h"
#include "station/UMainCorvessa.h"

// The selected entry of each device list, or the empty text when a list is empty.
void TFFoto::setDeviceNamesFromLists() {
    VLDSCapture1->VideoCaptureDevice().setDeviceName(VideoDeviceComboBox->currentText());
    VLDSCapture1->AudioCaptureDevice().setDeviceName(AudioDeviceComboBox->currentText());
}

void TFFoto::OpenButtonClick(QObject*) {
    try {
        setDeviceNamesFromLists();
        VLDSCapture1->Open();
        CloseButton->setEnabled(true);
        OpenButton->setEnabled(false);
        actualizar_controles();
    } catch (...) {
        // Opening fails quietly: the steps after the failing one do not run.
    }
}

void TFFoto::StartButtonClick(QObject*) {
    // A failure while the device names are set (stopping the old device's capture)
    // reaches the caller.
    setDeviceNamesFromLists();
    try {
        VLDSCapture1->Start();
        StopButton->setEnabled(true);
        StartButton->setEnabled(false);
        CloseButton->setEnabled(true);
        OpenButton->setEnabled(false);
        SnapshotButton->setEnabled(true);
        actualizar_controles();
    } catch (...) {
        // Starting fails quietly: the buttons keep their states.
    }
}

void TFFoto::StopButtonClick(QObject*) {
    VLDSCapture1->Stop();
    showCaptureStopped();
}

void TFFoto::showCaptureStopped() {
    StopButton->setEnabled(false);
    StartButton->setEnabled(true);
    DVGroupBox->setEnabled(false);
    SnapshotButton->setEnabled(false);
}

void TFFoto::VLDSCapture1Error() {
    // A failed camera has stopped the capture (unless the pipeline refused to stop), as
    // "Detener medio" does: one press of "Iniciar captura" starts it again.
    if (!VLDSCapture1->Running()) showCaptureStopped();
}

void TFFoto::CloseButtonClick(QObject*) {
    try {
        VLDSCapture1->Close(true);
        VideoSourceCheckListBox->Clear();
        AudioSourceCheckListBox->Clear();
        StopButton->setEnabled(false);
        StartButton->setEnabled(true);
        CloseButton->setEnabled(false);
        OpenButton->setEnabled(true);
        TunerPanel->hide();
        DVGroupBox->setEnabled(false);
        DVPanel->hide();
        SnapshotButton->setEnabled(false);
    } catch (...) {
        // Closing fails quietly: the steps after the failing one do not run.
    }
}
