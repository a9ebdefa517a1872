#pragma once
// The numbers the host's rules check clients against, in one place: what a player may claim about
// its position, how often it may attack or chat, and how long the texts it sends may be. Weapons,
// AI and vehicles read the same numbers. Every tolerance here is generous on purpose: an honest
// player on a poor connection (200 ms of jitter, bunched packets) must never meet a refusal.
#include <cstddef>
#include <cstdint>

namespace quellan::PlayRules {

// Players in one session, the host's own included. The registry text is sized for this many.
inline constexpr int32_t kMaxPlayers = 64;
// The longest text every client reads (the session's default text limit).
inline constexpr size_t kClientTextLimit = 16 * 1024;

// A text a client sends is refused past this by the message's declaration; handlers then clip
// what they keep or show to the bounds below, so an honest long name is shortened, not lost.
inline constexpr uint32_t kMaxIncomingTextBytes = 1024;
// A save or item-data text a client sends.
inline constexpr uint32_t kMaxIncomingRecordBytes = 16 * 1024;

// Texts from clients as they are kept and shown, in bytes of UTF-8.
inline constexpr size_t kMaxNameBytes = 32;
inline constexpr size_t kMaxTeamBytes = 32;
inline constexpr size_t kMaxUserIdBytes = 64;
inline constexpr size_t kMaxCharacterKeyBytes = 64;
inline constexpr size_t kMaxGameKeyBytes = 32;
inline constexpr size_t kMaxKillTypeBytes = 32;
inline constexpr size_t kMaxChatBytes = 256;

// Positions. A move is accepted when the time it takes at the character's top speeds fits in the
// travel time saved up since the last accepted one, at most kPositionBurstSeconds: an honest owner
// never needs more than the send interval (0.2 s) plus the jitter (200 ms); the rest is margin.
inline constexpr float kPositionBurstSeconds = 0.6f;
// The fastest a moving platform of any level carries its riders (content tests hold levels to it).
inline constexpr float kMaxPlatformSpeed = 2.0f;
// The fastest a ladder lifts a character.
inline constexpr float kMaxClimbSpeed = 3.0f;
// Top speeds of a character without a motor (metres per second).
inline constexpr float kMotorlessSpeed = 10.0f;
// How far outside the box of a level's colliders a character may be (sideways and below), and
// how far above its highest collider.
inline constexpr float kLevelMarginMetres = 50.0f;
inline constexpr float kLevelCeilingMetres = 200.0f;
// After the host places a character, the owner's claims sent before it learnt of the placement are
// dropped (not refused) until one comes from near the new place, or for at most this long.
inline constexpr float kPlacementWaitSeconds = 2.0f;
// A claim counts as from the new place when it is within what the owner's top speeds cover since
// the placement, plus these slacks (the owner settles onto the ground below the placed point).
inline constexpr float kPlacementArrivalSlack = 0.5f;
inline constexpr float kPlacementFallSlack = 1.0f;
// A refused position tells the owner where the host has it, at most this often.
inline constexpr float kCorrectionIntervalSeconds = 0.5f;

// Attacks. Each kind of request may come at most `burst` at once and then one per interval, so
// packets bunched by jitter still pass while the sustained rate stays the cadence.
inline constexpr float kBodyAttackInterval = 0.5f;  // the AI's swing cadence
inline constexpr float kShotInterval = 0.05f;       // faster than any weapon's fire rate
inline constexpr float kAnimationInterval = 0.05f;  // one attack animation per shot
inline constexpr float kAttackBurst = 2.0f;
inline constexpr float kShotBurst = 4.0f;
// A weapon's shots may arrive this much earlier than its FireRate allows: jitter bunches them, and
// an honest client's frames round each pull up to the next frame.
inline constexpr float kFireJitterSeconds = 0.25f;
// A shot's origin (the shooter's camera) lies within this of where the host last accepted the
// shooter to be, plus what the shooter may have moved since (kPositionBurstSeconds at top speed).
inline constexpr float kShotOriginReach = 2.5f;
// Attack animation types of a character whose animator does not say which it has.
inline constexpr int32_t kAttackAnimationTypes = 16;

// Using things. The use ray is kUseRayLength long and starts at the user's camera, which lies
// within kUseOriginReach of where the host last accepted the user to be (plus what it may have
// moved since, as for shots); an object named directly is used only within kUseRange of it.
inline constexpr float kUseRayLength = 3.0f;
inline constexpr float kUseOriginReach = 2.5f;
inline constexpr float kUseRange = kUseOriginReach + kUseRayLength;
inline constexpr float kUseInterval = 0.1f;
inline constexpr float kUseBurst = 4.0f;

// Eating, drinking and healing. A consumed item's effect sends one of each; an honest player uses
// an item at most every second or so, so a burst of kNeedsBurst per kind and one per
// kNeedsInterval leave room for jitter while a flood of commands gains nothing.
inline constexpr float kNeedsInterval = 0.5f;
inline constexpr float kNeedsBurst = 4.0f;

// Storage boxes. The host keeps a user's exchange link to a box while the user stays within the
// box's DistanceLimit plus this margin, plus what the user may move in a burst: the user's device
// closes the view at DistanceLimit by its own position, which the host's lags behind.
inline constexpr float kStockLinkMargin = kUseRange;

// Chat: a burst of lines, then one a second.
inline constexpr float kChatInterval = 1.0f;
inline constexpr float kChatBurst = 5.0f;

// Placing and throwing. A placement stands within the placing view's own reach (its Ranged) plus
// kPlacingMargin (the camera above the feet, with room for jitter) of where the host last accepted
// the placer to be; a throw starts from about hand height (kThrowHandHeight above the feet) within
// kThrowOriginReach; both add what the sender may have moved since, as shots do. A thrown impulse
// is at most the largest force of the item's own throwing view; no message carries more than
// kMaxThrowForce. Each kind keeps a burst, then one request per interval.
inline constexpr float kPlacingMargin = 2.5f;
inline constexpr float kThrowHandHeight = 1.5f;
inline constexpr float kThrowOriginReach = 1.5f;
inline constexpr float kMaxThrowForce = 100.0f;
inline constexpr float kObjectRequestInterval = 0.25f;
inline constexpr float kObjectRequestBurst = 3.0f;
// The data text a placing request hands its placed object (every peer holds it).
inline constexpr uint32_t kMaxPlacedItemDataBytes = 256;

}  // namespace quellan::PlayRules
