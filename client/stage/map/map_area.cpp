// The map area's handlers: the map change (message 12) decoded and handed to the proc, the stage
// information (20) and the environment changes (21).
#include "client/stage/map/map_area.h"

#include "client/stage/net/enter_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_places.h"
#include "engine/util/weather_control.h"

// Decodes the map messages and applies them to the region, map value, hour and screen effect;
// leaving the map and choosing music go through context_. Each handler changes state only inside
// the function it hands to DecodeThenApply.
MapArea::MapArea(Context& context) : context_(context) {}

MapArea::~MapArea() = default;

void MapArea::OnMapChange(StageMessage message) {
    DecodeThenApply<MapChangeRecord>(message, DecodeMapChange,
                                     [this](const MapChangeRecord& m) { context_.ChangeMap(m); });
}

void MapArea::OnStageInfo(StageMessage message) {
    DecodeThenApply<StageInfoRecord>(message, DecodeStageInfo, [this](const StageInfoRecord& m) {
        // The region goes first: while its override is on, SetDayHour only stores the hour and the
        // region's light stays.
        ApplyRegion(m.region, false);
        mapValue_ = m.mapValue;
        SetDayHour(m.hour, false);
        screenEffectKind_ = m.effectKind;
        screenEffectValue_ = m.effectValue;
        StartScreenEffect(m.effectKind, m.effectValue);
    });
}

void MapArea::OnEnvironmentChange(StageMessage message) {
    DecodeThenApply<EnvironmentChangeRecord>(message, DecodeEnvironmentChange, [this](const EnvironmentChangeRecord& m) {
        switch (m.kind) {
        case 0: mapValue_ = m.mapValue; break;
        case 1:
            // HourFollows needs the old dayHour_, so it is evaluated before SetDayHour replaces
            // it.
            SetDayHour(m.hour, HourFollows(dayHour_, m.hour));
            context_.PlayAreaMusic();
            break;
        case 2:
            screenEffectKind_ = m.effectKind;
            screenEffectValue_ = m.effectValue;
            StartScreenEffect(m.effectKind, m.effectValue);
            break;
        case 3:
            // A region without an entry changes nothing, so the music is not chosen again.
            if (ApplyRegion(m.region, true)) context_.PlayAreaMusic();
            break;
        default: break;
        }
    });
}
