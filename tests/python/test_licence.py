# SPDX-License-Identifier: MIT
"""The module says its licence, as the programs' --version do."""

import kazoemi


def test_licence_is_mit():
    assert kazoemi.__license__ == "MIT"
