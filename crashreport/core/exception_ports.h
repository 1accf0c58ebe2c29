#pragma once
// What an exception reaches beyond the pipeline: the process around its report, and the ways to
// deliver it. The crash reporter's start makes them once and hands them to every exception;
// null where there is none (tests that build no report or deliver nothing).

namespace brevant::crashreport {

class ReportPlatform;
class DeliveryPlatform;

struct ExceptionPorts {
    ReportPlatform* report = nullptr;
    DeliveryPlatform* delivery = nullptr;
};

}  // namespace brevant::crashreport
