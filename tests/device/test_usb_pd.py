"""USB Power Delivery with a source that is set up on the panel."""

OFFERS = [{"mv": 5000, "ma": 3000}, {"min_mv": 3300, "mv": 11000, "ma": 2000}]
CONTRACT = {"mv": 9000, "ma": 2000, "pps": True}


def test_contract_is_made_again_after_a_reset(paused):
    paused.expect_log("USB PD Mode: 5.000V 1.500A")
    paused.set_board(pd_source={"offers": OFFERS})
    assert paused.board["pd_source"]["offers"] == OFFERS
    paused.expect_log("USB PD Mode: 9.000V 2.000A")
    assert paused.board["pd_contract"] == CONTRACT

    paused.reset()
    paused.expect_log("USB PD Mode: 9.000V 2.000A")
    paused.advance(30_000)
    assert paused.board["pd_contract"] == CONTRACT
    assert "HRST" not in paused.console

    paused.control("POST", "/pd/hard-reset")
    assert paused.board["pd_contract"] is None
    paused.expect_log("[W][UsbPD] HRST")
