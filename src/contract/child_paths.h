#pragma once

// Names of the children that components look up: the builders create them
// under these names and the components and tests find them by them.
namespace zorvat::child {

// A piece: its information panel and the glow of a levelled piece.
inline constexpr const char* kPieceCanvas = "Canvas";
inline constexpr const char* kPanelInfo = "Panel_info";
inline constexpr const char* kTextTitle = "Text_Title";
inline constexpr const char* kTextLevel = "Text_Level";
inline constexpr const char* kTextKillNumber = "Text_KillNumber";
inline constexpr const char* kPieceTitle = "Canvas/Panel_info/Text_Title";
inline constexpr const char* kPieceLevel = "Canvas/Panel_info/Text_Level";
inline constexpr const char* kPieceKillNumber = "Canvas/Panel_info/Text_KillNumber";
inline constexpr const char* kLevelGlow = "levelSpecialEffect";

// A game screen's canvas.
inline constexpr const char* kCongratulatePanel = "CongratulatePanel";
inline constexpr const char* kCongratulateImage = "CongratulateImage";
inline constexpr const char* kCongratulateText = "CongratulateText";
inline constexpr const char* kCongratulateImageText = "CongratulateImage/CongratulateText";
inline constexpr const char* kScorePanel = "ScorePanel";
inline constexpr const char* kTucaoPanel = "TucaoPanel";
inline constexpr const char* kSetPanel = "SetPanel";

// Widgets of the kit: a button's caption and a text view's close button.
inline constexpr const char* kButtonCaption = "Text";
inline constexpr const char* kCloseButton = "BTN_Close";

// An achievement entry's seal, shown once earned; a ranking row's medal.
inline constexpr const char* kEarnedMark = "GetImage";
inline constexpr const char* kRankMedal = "Medal";

// A ranking row's cells, each with a label; the history's rows have no Order.
inline constexpr const char* kRankOrder = "Order";
inline constexpr const char* kRankNickname = "Nickname";
inline constexpr const char* kRankScore = "Score";
inline constexpr const char* kRankTime = "Time";
// A daily ranking row's score, beside its pieces left (in Score).
inline constexpr const char* kRankPoints = "Points";

}  // namespace zorvat::child
