#pragma once
// CarControl: the car's wheels, engine and gears, simulated on the host.
//  bits 0-1: steerAngleTemp (front wheels' steering angle), audiopitch (engine sound pitch).
//  Designer-set: Type (driven wheels), GearRatio, the engine numbers, SteerAngle, maxSpeed.
#include <cstdint>
#include <vector>

#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

enum class MortorType : int32_t { Rear = 0, Front = 1, FourWheel = 2 };

class CarControl : public platform::net::NetComponent {
  QUELLAN_COMPONENT(CarControl, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<CarControl>& t);

  MortorType Type = MortorType::Rear;
  std::vector<float> GearRatio;
  int32_t CurrentGear = 0;
  float EngineTorque = 600;
  float MaxEngineRPM = 3000;
  float MinEngineRPM = 1000;
  float SteerAngle = 10;  // degrees
  float maxSpeed = 150;   // km/h
  platform::net::Synced<float> steerAngleTemp = 0;
  platform::net::Synced<float> audiopitch = 0;
};

}  // namespace quellan
