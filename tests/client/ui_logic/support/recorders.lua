-- The Lua functions the client calls by name, each a recorder of its name and arguments: the
-- test reads recorded_calls (one "name(arg, arg)" text a call) and may replace any of them.
recorded_calls = {}

local function recorder(name)
  return function(...)
    local args = {}
    for i = 1, select('#', ...) do args[i] = tostring((select(i, ...))) end
    recorded_calls[#recorded_calls + 1] = name .. "(" .. table.concat(args, ", ") .. ")"
  end
end

for _, name in ipairs({
  "CreateMainWnd", "CreateTuitionWnd", "TuitionResetTips", "CreateSplitItemWnd", "CreateSystemWnd",
  "CreateCheckExWnd", "UpdateAutoSortItemButton", "HideGatherWnd", "HideMakeWnd", "CLTNChangeMainPage",
  "OnClickChatOption", "SetCurSpeechIcon", "ShowHideQuestTrackList",
}) do
  _G[name] = recorder(name)
end
