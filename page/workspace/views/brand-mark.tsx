/** The word mark: "rirozu", a gradient dot, and "Control" in small capitals. */
export function BrandMark() {
  return (
    <div class="brand" aria-label="Rirozu Control">
      <span>rirozu</span>
      <i aria-hidden="true" />
      <small>Control</small>
    </div>
  );
}
