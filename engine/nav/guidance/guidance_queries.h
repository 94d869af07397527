#pragma once
// Guidance queries for the screens beyond those the map view asks through
// engine/nav/guidance.h (count, summary, next maneuver, junction-view
// mode, incoming road, sign names, compound range and parts).
#include <cstdint>

#include "engine/nav/guidance.h"
#include "engine/nav/guidance/guidance_state.h"

// Junction-view mode bits: a drawn junction view, the fork picture, the
// junction picture of a compound maneuver.
enum : int32_t { GVM_RG_VIEW_DRAWN = 1, GVM_RG_VIEW_FORK = 2, GVM_RG_VIEW_COMPOUND = 4 };

// The heading a road arrives with at its junction from the link heading
// at its far end: h - 180, in 0..359.
int32_t gvm_rg_arrival_heading(int32_t heading);
// A compound maneuver's junction picture (parcel, node, road id), or a
// fork picture's code into node; each out may be null.  0 or -1.
int32_t gvm_rg_get_maneuver_picture(const void* maneuver, uint32_t* parcel, uint32_t* node, uint32_t* road_id);
// The sign entry count and the sign the route takes; each out may be null.
int32_t gvm_rg_get_maneuver_sign_choice(const void* maneuver, uint16_t* count, uint16_t* chosen);
// From the found maneuver's exit on, the first named road (link kind 1, 2
// or 6); each out may be null.  0 or -1.
int32_t gvm_rg_get_road_after_maneuver(gvm_app_context* ctx, int32_t index, uint32_t* parcel, uint16_t* link);
