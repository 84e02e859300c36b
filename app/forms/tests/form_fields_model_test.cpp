#include <gtest/gtest.h>

#include "forms/form_fields_model.h"
