// Tuner, source and digital-video controls. The window carries them hidden, but the
// refresh loads them from the capture each time the capture opens or starts, and the
// status display writes their labels on each tick of Timer1 (never enabled).
//
// Radio buttons and the input-type group raise their click handlers when code turns
// an item on, so the refresh sets off the mode handler of a newly chosen mode and the
// input-type handler, which FInUpdate silences. Nothing here catches: a failure ends
// the refresh where it happens, leaving FInUpdate true until a refresh runs through.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include "platform/capture/camera/capture.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/radio_group.h"
#include "station/UMainCorvessa.h"

namespace {

void fillSourceList(ui::TCheckListBox* list, capture::TDSSwitches& sources) {
    list->Clear();
    for (int i = 0; i < sources.Count(); ++i) {
        capture::TVLDSCaptureSource& source = sources.Items(i);
        list->addItem(source.Name(), source.Enabled());
    }
}

// The operator ticked or unticked the selected item: the source follows, then every
// tick shows what the capture reports, since switching one source may switch others.
void applySourceTick(ui::TCheckListBox* list, capture::TDSSwitches& sources) {
    const int selected = list->ItemIndex();
    if (selected >= 0 && selected < sources.Count()) sources.Items(selected).setEnabled(list->Checked(selected));
    for (int j = 0; j < sources.Count(); ++j) list->setChecked(j, sources.Items(j).Enabled());
}

QString digitalVideoModeText(capture::TVLDSDigitalVideoMode mode) {
    switch (mode) {
    case capture::dvmPlay: return QStringLiteral("Play");
    case capture::dvmStop: return QStringLiteral("Stopped");
    case capture::dvmPause: return QStringLiteral("Paused");
    case capture::dvmResume: return QStringLiteral("Resumed");
    case capture::dvmFastForward: return QStringLiteral("Fast Forward");
    case capture::dvmRewind: return QStringLiteral("Rewind");
    case capture::dvmStepForward: return QStringLiteral("Step Forward");
    case capture::dvmStepBackward: return QStringLiteral("Step Backward");
    case capture::dvmRecord: return QStringLiteral("Record");
    case capture::dvmRecordFrame: return QStringLiteral("Record Frame");
    case capture::dvmRecordPause: return QStringLiteral("Record Paused");
    }
    return QString();
}

QString signalText(capture::TVLDSTVSignal signal) {
    switch (signal) {
    case capture::tvsUnknown: return QStringLiteral("Signal Unknown");
    case capture::tvsNoSignal: return QStringLiteral("No Signal");
    case capture::tvsSignalPresent: return QStringLiteral("Signal Present");
    }
    return QString();
}

}  // namespace

void TFFoto::turnOnModeButton(QRadioButton* button, void (TFFoto::*handler)(QObject*)) {
    // A button turned on by code raises its click, unless it was on already. The handler
    // is called here rather than from inside Qt's signal, so its failure comes back to
    // the refresh through this code alone.
    if (button->isChecked()) return;
    button->setChecked(true);
    (this->*handler)(button);
}

void TFFoto::actualizar_controles() {
    // While the refresh runs, failures of the handlers it sets off come back to it.
    ++refreshDepth_;
    auto leave = qScopeGuard([this] { --refreshDepth_; });
    FInUpdate = true;
    capture::TVLDSTVTuner& tuner = VLDSCapture1->TVTuner();
    if (tuner.Available()) {
        const capture::TVLDSTVModes modes = tuner.AvailableModes();
        TVRadioButton->setEnabled(modes.contains(capture::tvmTV));
        FMRadioButton->setEnabled(modes.contains(capture::tvmFMRadio));
        AMRadioButton->setEnabled(modes.contains(capture::tvmAMRadio));
        SatelliteRadioButton->setEnabled(modes.contains(capture::tvmSatellite));
        // Turning on a button that was off runs its handler here, which writes the
        // mode just read back to the tuner.
        switch (tuner.Mode()) {
        case capture::tvmTV: turnOnModeButton(TVRadioButton, &TFFoto::TVRadioButtonClick); break;
        case capture::tvmFMRadio: turnOnModeButton(FMRadioButton, &TFFoto::FMRadioButtonClick); break;
        case capture::tvmAMRadio: turnOnModeButton(AMRadioButton, &TFFoto::AMRadioButtonClick); break;
        case capture::tvmSatellite: turnOnModeButton(SatelliteRadioButton, &TFFoto::SatelliteRadioButtonClick); break;
        default: break;
        }
        InputRadioGroup->setItemIndex(static_cast<int>(tuner.InputType()) - 1);
    } else {
        TVRadioButton->setEnabled(false);
        FMRadioButton->setEnabled(false);
        AMRadioButton->setEnabled(false);
        SatelliteRadioButton->setEnabled(false);
    }
    fillSourceList(VideoSourceCheckListBox, VLDSCapture1->VideoSources());
    fillSourceList(AudioSourceCheckListBox, VLDSCapture1->AudioSources());
    FInUpdate = false;
}

void TFFoto::InputRadioGroupClick(QObject*) {
    if (FInUpdate) return;
    VLDSCapture1->TVTuner().setInputType(static_cast<capture::TVLDSTVInputType>(InputRadioGroup->ItemIndex() + 1));
}

void TFFoto::Button10Click(QObject*) {
    capture::TVLDSTVTuner& tuner = VLDSCapture1->TVTuner();
    tuner.setUseCurrent(false);
    const int channel = tuner.Channel();
    if (channel > tuner.ChannelMin())
        tuner.setChannel(channel - 1);
    else
        tuner.setChannel(tuner.ChannelMax());
}

void TFFoto::Button11Click(QObject*) {
    capture::TVLDSTVTuner& tuner = VLDSCapture1->TVTuner();
    tuner.setUseCurrent(false);
    const int channel = tuner.Channel();
    if (channel < tuner.ChannelMax())
        tuner.setChannel(channel + 1);
    else
        tuner.setChannel(tuner.ChannelMin());
}

void TFFoto::TVRadioButtonClick(QObject*) { VLDSCapture1->TVTuner().setMode(capture::tvmTV); }
void TFFoto::FMRadioButtonClick(QObject*) { VLDSCapture1->TVTuner().setMode(capture::tvmFMRadio); }
void TFFoto::AMRadioButtonClick(QObject*) { VLDSCapture1->TVTuner().setMode(capture::tvmAMRadio); }
void TFFoto::SatelliteRadioButtonClick(QObject*) { VLDSCapture1->TVTuner().setMode(capture::tvmSatellite); }

void TFFoto::VideoSourceCheckListBoxClickCheck(QObject*) {
    if (FInUpdate) return;
    applySourceTick(VideoSourceCheckListBox, VLDSCapture1->VideoSources());
}

void TFFoto::AudioSourceCheckListBoxClickCheck(QObject*) {
    if (FInUpdate) return;
    applySourceTick(AudioSourceCheckListBox, VLDSCapture1->AudioSources());
}

// Button1Click .. Button9Click: one transport command each; the result is not used.
void TFFoto::DVButtonClick(int number) {
    capture::TVLDSDigitalVideo& dv = VLDSCapture1->DigitalVideo();
    switch (number) {
    case 1: dv.Play(); break;
    case 2: dv.Stop(); break;
    case 3: dv.Pause(); break;
    case 4: dv.Rewind(); break;
    case 5: dv.FastForward(); break;
    case 6: dv.Resume(); break;
    case 7: dv.StepBackward(); break;
    case 8: dv.StepForward(); break;
    case 9: dv.Eject(); break;
    default: break;
    }
}

void TFFoto::Timer1Timer(QObject*) {
    if (!VLDSCapture1->Opened()) return;
    capture::TVLDSDigitalVideo& dv = VLDSCapture1->DigitalVideo();
    if (dv.Suported()) {
        if (dv.TimestampSuported()) {
            const int hours = dv.Hours();
            const int minutes = dv.Minutes();
            const int seconds = dv.Seconds();
            const int frame = dv.Frame();
            TimeLabel->setText(QString::asprintf("%2d:%2d:%2d %2d", hours, minutes, seconds, frame));
        } else {
            TimeLabel->setText(QStringLiteral("--:--:-- --"));
        }
        DVModeLabel->setText(digitalVideoModeText(dv.Mode()));
    }
    capture::TVLDSTVTuner& tuner = VLDSCapture1->TVTuner();
    if (tuner.Available()) {
        TVSignalLabel->setText(signalText(tuner.Signal()));
        TVVideoFqLabel->setText(QStringLiteral("Video Fq. = ") + QString::number(tuner.VideoFrequency()));
        TVAudioFqLabel->setText(QStringLiteral("Audio Fq. = ") + QString::number(tuner.AudioFrequency()));
        TVChannelLabel->setText(QString::number(tuner.Channel()));
    }
}
