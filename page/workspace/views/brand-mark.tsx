import { fixedTexts } from "../catalogue";

/** The word mark: "rirozu", a gradient dot, and "Control" in small capitals. */
export function BrandMark() {
  return (
    <div class="brand" aria-label={fixedTexts.productName}>
      <span>{fixedTexts.brandWord}</span>
      <i aria-hidden="true" />
      <small>{fixedTexts.brandSuffix}</small>
    </div>
  );
}
