# Sources of kez_datamodel (Qt Core only): records, text and date operations,
# and the change-notifying controllers that hold no widget.
target_sources(kez_datamodel PRIVATE
)
