// A finished run with two taxpayers, every kind of member set, for the record's tests.
#pragma once

#include "record/run_record.h"

RunRecord SampleRecord();
