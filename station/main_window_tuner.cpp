// Tuner, source and digital-video controls. The window carries them hidden.
#include "station/UMainCorvessa.h"

void TFFoto::actualizar_controles() {}
void TFFoto::InputRadioGroupClick(QObject*) {}
void TFFoto::Button10Click(QObject*) {}
void TFFoto::Button11Click(QObject*) {}
void TFFoto::TVRadioButtonClick(QObject*) {}
void TFFoto::FMRadioButtonClick(QObject*) {}
void TFFoto::AMRadioButtonClick(QObject*) {}
void TFFoto::SatelliteRadioButtonClick(QObject*) {}
void TFFoto::VideoSourceCheckListBoxClickCheck(QObject*) {}
void TFFoto::AudioSourceCheckListBoxClickCheck(QObject*) {}
void TFFoto::DVButtonClick(int) {}
void TFFoto::Timer1Timer(QObject*) {}
