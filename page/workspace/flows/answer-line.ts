/** What a request was sent under; compared with its line when the answer comes. */
export type Ticket = number;

/**
 * Decides whether an answer is still current. Each request takes a ticket; an answer counts while its
 * ticket lies above the line's floor. Moving on raises the floor over every ticket taken so far (the
 * session ended, the project changed); showing an answer raises it to that answer's ticket, so that no
 * answer sent before it can replace it afterwards.
 */
export class AnswerLine {
  private taken = 0;
  private floor = 0;

  ticket(): Ticket {
    this.taken += 1;
    return this.taken;
  }

  holds(ticket: Ticket): boolean {
    return ticket > this.floor;
  }

  /** Every answer still expected is stale from now on. */
  moveOn(): void {
    this.floor = this.taken;
  }

  /** The answer of `ticket` is on show: answers sent before it are stale. */
  shown(ticket: Ticket): void {
    this.floor = Math.max(this.floor, ticket);
  }
}
