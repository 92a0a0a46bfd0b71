/*
 * The base ignores each tick's readings; panels override it.
 */
#include "components/StagePanel.h"

void StagePanel::refresh (const VoiceProcessor::MeterReadings&, float) {}
