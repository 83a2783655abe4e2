#pragma once
// The frame ring's sizes. The ring's slots are numbered 1 .. kRingSlots; an array
// indexed by slot holds kRingSlots + 1 entries and leaves index 0 unused.

// Slots in the ring: one event writes this many photographs.
inline constexpr int kRingSlots = 12;

// A trigger holds the ring this many frames after the slot written last, so an event's
// photographs are the kRingSlots - kFramesAfterTrigger frames before the reading and
// the kFramesAfterTrigger frames after it.
inline constexpr int kFramesAfterTrigger = 6;
static_assert(kFramesAfterTrigger >= 1 && kFramesAfterTrigger < kRingSlots);
