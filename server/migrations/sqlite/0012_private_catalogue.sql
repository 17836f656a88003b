-- The shared catalogue keeps only what identifies a good: its code, name and
-- public product codes (scm_code, ir_code, gt_item_number). The texts a
-- tenant writes about its holding (description, product, producer, brand and
-- supplier names) were copied into it and shown to every tenant that typed
-- the code; they stay in that tenant's own row only (the catalogue's
-- columns for them stay, empty).
UPDATE materials SET description = '', product_name = '', producer_name = '', pro_name = '', supplier_name = ''
WHERE description <> '' OR product_name <> '' OR producer_name <> '' OR pro_name <> '' OR supplier_name <> '';
