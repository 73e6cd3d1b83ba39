// The upper library of the layer check's tree.
#pragma once
int high_value();
