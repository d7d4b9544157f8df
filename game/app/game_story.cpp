// The story of a mission: which item plays, and when the next one follows
// (its time has run out, a click, or Escape).

#include "game/app/game.h"

namespace KX {

void Game::SetStoryItem(const char* name) {
    const IGAME::StoryItem* item = nullptr;
    if (name && *name && missions_.missions.Count() > 0) {
        const IGAME::Mission& mission = CurrentMission();
        const int32_t index = mission.FindStoryItem(name);
        if (index >= 0) item = mission.storyItems[index];
    }
    storyItem_ = item;
    if (item) {
        news_.SetBumper(item->bumperId);
        news_.SetNewsTicker(item->newsTicker.c_str());
        news_.SetTickerStyle(item->tickerStyle);
        news_.SetTopic(item->topic.c_str());
        news_.SetText(item->text.c_str());
        news_.SetTimeDelta(item->timeDelta);
    } else {
        // The page text, ticker style and duration stay as they were.
        news_.SetBumper(0);
        news_.SetNewsTicker("");
        news_.SetTopic("");
    }
    storyStart_ = clock_.now;
}

void Game::AdvanceStory() {
    if (storyItem_ && clock_.now - storyStart_ > news_.Duration())
        SetStoryItem(storyItem_->next.c_str());
}

}  // namespace KX
