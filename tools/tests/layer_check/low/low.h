// The lower library of the layer check's tree.
#pragma once
int low_value();
